// Saw Kanyaw: medials and spaces swapped with their consonant in two passes, pwa only before a
// tone, spaces before the dot below, the mark order and the runs of one lower mark.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kSawKanyawCases[] = {
    {U"7Sd", U"\u1061\u102D"},
    {U"7d", U"\u101B\u102D"},
    {U"jud", U"\u1000\u103C\u102D"},
    {U"ujc", U"\u1000\u1001\u103C"},
    {U"usc", U"\u1000\u103B\u1001"},
    {U"suG", U"\u103B\u1000\u103D"},
    // Keys that write a space in front of their marks, typed after a consonant.
    {U"uW", U" \u1000\u103B\u103D\u103E"},
    {U"u@", U" \u1000\u1037\u103B"},
    {U"uu@", U"\u1000 \u1000\u1037\u103B"},
    {U"uv w", U"\u1000 \u101C\u1010"},
    {U"e h", U" \u1014\u1037"},
    {U"e  h", U" \u1014\u1037"},
    // Pwa only where a tone or a parenthesis follows.
    {U"ySI", U"\u1066\u1062\u103A"},
    {U"ySP", U"\u1066\u1065\u103A"},
    {U"yS)", U"\u1066)"},
    {U"yS", U"\u1015\u103E"},
    {U"uV", U"\u1000\u103E\u1037"},
    {U"ukk", U"\u1000\u102F"},
    {U"udd", U"\u1000\u102D\u102D"},
    {U"udH>", U"\u1000\u1037\u102D\u1036"},
    {U"Jh", U"\u1037\u1032"},
    {U"ydk", U"\u1015\u102F\u102D"},
    {U"ydVk", U"\u1015\u103E\u1037\u102F\u102D"},
    {U"<", U","},
    {U"0", U"\u101D"},
    {U"&", U"\u1047"},
    {U"F", U"\u1085"},
    {U"Y", U"\u1014\u1037\u1063\u103A\u101C\u102E\u1064."},
    {U"T-X", U"T-X"},
};

TEST(SawKanyawConverter, ConvertsKeys) { testing::expectConversions("sawkanyaw", kSawKanyawCases); }

}  // namespace
}  // namespace qarvo
