// KNU: key rows, the two-key "&S", the medial ra moving behind consonants made so far, the
// backslash prefix key and the runs of one mark.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kKnuCases[] = {
    // The two-key sequence stands before the rows of its single keys.
    {U"&S", U"\u1061"},
    {U"&SS", U"\u1061\u103E"},
    {U"%S", U"\u101B\u103E"},
    // The medial ra moves only behind consonants that earlier rows produced.
    {U"ju", U"\u1000\u103C"},
    {U"j&", U"\u101B\u103C"},
    {U"jy", U"\u1015\u103C"},
    {U"jZ", U"\u103C\u1007"},
    // The backslash takes the character after it as converted by then.
    {U"\\u", U"\u1000\u103C\u102F"},
    {U"\\", U"\\"},
    {U"\\\n", U"\\\n"},
    {U"yS", U"\u1066"},
    {U"ySS", U"\u1066\u103E"},
    // Runs of one mark collapse; rows after the collapses are not merged.
    {U"hh", U"\u1037"},
    {U"dd", U"\u102D"},
    {U"h\u203A", U"\u1037\u1037"},
    {U"au", U"\u1031\u1000"},
    {U"ua", U"\u1000\u1031"},
    {U"<", U","},
    {U"\u1087", U","},
    {U"\u1089", U"."},
    {U"$", U"."},
    {U"I", U"."},
    {U"=", U"-"},
    {U"A", U" "},
    {U"M", U"\u1014\u1037"},
    // Keys without a row.
    {U"!^ \"#()/:?@TW]`~", U"!^ \"#()/:?@TW]`~"},
};

TEST(KnuConverter, ConvertsKeys) { testing::expectConversions("knu", kKnuCases); }

}  // namespace
}  // namespace qarvo
