// Sawcfcr: keys with a leading space, medials and spaces swapped with their consonant, pwa; no
// reordering of vowel signs and no collapsing.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kSawcfcrCases[] = {
    {U"7", U" \u1047"},
    {U"17", U"\u1041 \u1047"},
    {U"u7", U" \u1000\u1047"},
    {U"&", U" \u101B"},
    {U"&d", U" \u101B\u102D"},
    {U"u&", U" \u1000\u101B"},
    {U"]", U" \u1086"},
    {U"}", U" \u1086"},
    {U"u]", U" \u1000\u1086"},
    {U"uW", U" \u1000\u103B\u103D\u103E"},
    {U"u@", U" \u1000\u1037\u103B"},
    {U"uv w", U"\u1000 \u101C\u1010"},
    {U"e h", U" \u1014\u1037"},
    {U"e  h", U" \u1014 \u1037"},
    {U"~u", U"\u1000\u103C"},
    {U"jud", U"\u1000\u103C\u102D"},
    {U"ujc", U"\u1000\u1001\u103C"},
    {U"usc", U"\u1000\u103B\u1001"},
    {U"suG", U"\u103B\u1000\u103D"},
    {U"|u", U"|\u1000"},
    {U"u|", U"\u1000|"},
    {U"yS", U"\u1066"},
    {U"ySI", U"\u1066\u1062\u103A"},
    {U"ukk", U"\u1000\u102F\u102F"},
    {U"ydk", U"\u1015\u102D\u102F"},
    {U"P", U"\u1065\u103A"},
    {U"<", U","},
    {U"0", U"\u101D"},
    {U"F", U"\u1085"},
    {U"Y", U"\u1014\u1037\u1063\u103A\u101C\u102E\u1064."},
    {U"T-X", U"T-X"},
};

TEST(SawcfcrConverter, ConvertsKeys) { testing::expectConversions("sawcfcr", kSawcfcrCases); }

}  // namespace
}  // namespace qarvo
