// YDN_pkn: digit-or-letter fixes, medials before a letter, the sign behind a tone with dot and
// the named-group row that moves a medial in front of a vowel sign.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kYdnCases[] = {
    {U"1d", U"\u1065\u102D"},
    {U"1(", U"\u1041("},
    {U"O(", U"\u1041("},
    {U"(1)", U"(\u1041)"},
    {U"10", U"\u1041\u1040"},
    {U"0", U"\u1040"},
    {U"0d", U"\u101D\u102D"},
    {U"0(", U"\u1040("},
    {U"A", U"\u1017"},
    {U"Ad", U"\u1017\u102D"},
    {U"au", U"\u1031\u1000"},
    {U"ua", U"\u1000\u1031"},
    // The escape \j in a class is the letter j.
    {U"ju", U"\u1000\u103C"},
    {U"uj", U"\u1000\u103C"},
    {U"\u0160u", U"\u1000\u103C"},
    {U"Fu", U"\u1000\u1060"},
    {U"usc", U"\u1000\u1001\u103B"},
    {U"yS", U"\u1066"},
    {U"&S", U"\u1061"},
    {U"B", U"\u1066"},
    {U"udG", U"\u1000\u102D\u103D"},
    {U"udGT", U"\u1000\u103D\u102D\u1069\u1037"},
    {U"udGh", U"\u1000\u103D\u102D\u1037"},
    {U"udG(", U"\u1000\u103D\u102D("},
    {U"uTd", U"\u1000\u102D\u1069\u1037"},
    {U"<", U","},
    {U"\u201C", U"/"},
    {U"/", U"\u104A"},
    {U"-=?", U"-=?"},
};

TEST(YdnConverter, ConvertsKeys) { testing::expectConversions("ydn", kYdnCases); }

}  // namespace
}  // namespace qarvo
