// UTF conversions at the engine's edges: whole code points inside, nothing lost on the way.
#include "engine/utf.h"

#include <gtest/gtest.h>

#include "engine/utf8_step.h"

namespace qarvo {
namespace {

TEST(Utf, Utf8RoundTripAndMalformedInput) {
  const std::string text = "a\xE1\x80\x80\xF0\x9F\x98\x80";  // a, U+1000, U+1F600
  EXPECT_EQ(fromUtf8(text), (std::u32string{U'a', 0x1000, 0x1F600}));
  EXPECT_EQ(toUtf8(fromUtf8(text)), text);
  EXPECT_TRUE(isValidUtf8(text));

  struct Bad {
    std::string bytes;
    std::u32string decoded;
  };
  const Bad bad[] = {
      {"\x80", U"\uFFFD"},
      {"a\xE1\x80", U"a\uFFFD"},  // truncated sequence: one replacement
      {"\xE1\x80"
       "a",
       U"\uFFFDa"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(isValidUtf8(b.bytes));
    EXPECT_EQ(fromUtf8(b.bytes), b.decoded);
  }
}

// The check takes runs of ASCII eight bytes at a time: a sequence, good or bad, is judged the same
// wherever it falls against those eight, and a truncated one at the very end is still caught.
TEST(Utf, Utf8CheckAgreesWhereverASequenceFalls) {
  const std::string sequences[] = {"á", "ð", "Ã©",       "", "á",
                                   "í ", "À¯",       "ô", "ÿ"};
  for (const std::string& sequence : sequences) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        std::string text = std::string(before, 'a') + sequence + std::string(after, 'b');
        EXPECT_EQ(isValidUtf8(text), isWellFormedUtf8(text)) << before << " " << after;
      }
    }
  }
}

TEST(Utf, Utf16PairsAndLoneSurrogates) {
  const std::u16string text = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
  const std::u32string decoded = fromUtf16(text);
  EXPECT_EQ(decoded, (std::u32string{U'a', 0x1F600, 0xD800, U'b', 0xDC00}));
  EXPECT_EQ(toUtf16(decoded), text);
  EXPECT_EQ(toUtf8(std::u32string{0xD800}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qarvo
