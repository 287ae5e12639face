// Kp1's placement loop, which puts U+1031 behind its consonant: the same as replacing until
// nothing matches, and bounded on long runs.
#include "engine/kp1.h"

#include "conversion_cases.h"
#include "engine/rules.h"

namespace qarvo {
namespace {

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
