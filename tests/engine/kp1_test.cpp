// Kp1: the key stage, the loop that places U+1031 behind its consonant, the reordering list and
// the final replacement.
#include "engine/kp1.h"

#include "conversion_cases.h"
#include "engine/rules.h"

namespace qarvo {
namespace {

using testing::Case;

const Case kKp1Cases[] = {
    {U"", U""},
    // A U+1031 typed after a consonant stays; one typed before moves, pass by pass.
    {U"uac", U"\u1000\u1031\u1001"},
    {U"aau", U"\u1000\u1031\u1031"},
    {U"aauc", U"\u1000\u1031\u1001\u1031"},
    // The final replacement completes a sequence that later reordering rows formed.
    {U"ufSsyD", U"\u1000\u103E\u103A\u1015\u103C\u102E"},
    {U"ufSsykD", U"\u1000\u103E\u103A\u1015\u103C\u102E\u102F"},
    {U"\u1040\u103E\u103B\u103A\u1015\u102E", U"\u101D\u103E\u103A\u1015\u103C\u102E"},
    // Zero between non-digits: matches do not overlap, so the second zero stays a digit.
    {U"\u1000\u1040\u1000\u1040\u1000", U"\u1000\u101D\u1000\u1040\u1000"},
    {U"\u1040", U"\u1040"},
    {U"\u1040\u1000", U"\u101D\u1000"},
    {U"\u1000\u1040", U"\u1000\u101D"},
    {U"\u1040\u1041", U"\u1040\u1041"},
    {U"hh", U"\u1037"},
    {U"h!", U"\u1037"},
    {U"0", U"\u101D"},
    {U"(=) \n", U"(=) \n"},
};

TEST(Kp1Converter, ConvertsInFourStages) { testing::expectConversions("kp1", kKp1Cases); }

// The placement stage as its loop reads: global replacements until the pattern matches nowhere.
std::u32string placeByRepeatedReplacement(std::u32string text) {
  static const Rule kPlacement[] = {
      {"(?<![\\u1000-\\u1021])\\u1031([\\u1000-\\u1021])", "$1\\u1031"}};
  static const CompiledRules kRules = *compileRules(kPlacement, "placement");
  while (matchesAnywhere(kRules.front(), text)) text = *applyRules(kRules, std::move(text));
  return text;
}

TEST(Kp1Converter, PlacementEqualsTheRepeatedReplacement) {
  const std::u32string alphabet = U"\u1031\u1031\u1031\u1000\u1021\u0FFF\u1022 x\U0001F600";
  std::mt19937 random(1031);
  for (int round = 0; round < 5000; ++round) {
    const std::u32string text = testing::randomText(random, alphabet, 28);
    ASSERT_EQ(testing::codePoints(placeVowelSignE(text)),
              testing::codePoints(placeByRepeatedReplacement(text)))
        << "round " << round << " of " << testing::codePoints(text);
  }
}

TEST(Kp1Converter, PlacementLoopEndsOnLongRuns) {
  // Every U+1031 typed before a run of consonants ends interleaved behind them.
  const std::u32string typed = std::u32string(200, U'a') + std::u32string(200, U'u');
  std::u32string expected;
  for (int i = 0; i < 200; ++i) expected += U"\u1000\u1031";
  EXPECT_EQ(testing::codePoints(*convertText(typed, "kp1")), testing::codePoints(expected));
}

}  // namespace
}  // namespace qarvo
