// NewKaren: the two-key "7S", spaces before the dot below, the mark order row, medials before
// consonants and the placeholder characters.
#include "conversion_cases.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kNewKarenCases[] = {
    {U"7S", U"\u1061"},
    {U"7", U"\u1047"},
    {U"S", U"\u103E"},
    // Spaces go between U+1014 or U+101B and the dot below; "&" is still a placeholder then.
    {U"e h", U"\u1014\u1037"},
    {U"e   h", U"\u1014\u1037"},
    {U"& h", U"\u101B \u1037"},
    {U"\u101B  h", U"\u101B\u1037"},
    // Upper marks go behind the lower marks that follow them; no mark is lost.
    {U"dHk", U"\u102F\u102D\u1036"},
    {U"HGh", U"\u103D\u1037\u1036"},
    {U"Dk", U"\u102F\u102E"},
    {U"kD", U"\u102F\u102E"},
    // Only the medial directly before a consonant moves.
    {U"ju", U"\u1000\u103C"},
    {U"Gu", U"\u1000\u103D"},
    {U"|u", U"\u103B\u1000\u103D"},
    {U"yS", U"\u1066"},
    {U"$", U"."},
    {U"\u02DC", U","},
    {U"&", U"\u101B"},
    {U"\uFF06", U"\u101B"},
    {U"!", U"\u100A"},
    {U"n", U"\u100A"},
    {U"h", U"\u1037"},
    {U"\u0152", U"\u1037"},
    {U"O^()+<=]", U"O^()+<=]"},
};

TEST(NewKarenConverter, ConvertsKeys) { testing::expectConversions("newkaren", kNewKarenCases); }

}  // namespace
}  // namespace qarvo
