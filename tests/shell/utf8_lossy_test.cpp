// The shell's forgiving UTF-8 decoder and the engine's decode the same way: each maximal
// ill-formed subpart becomes one U+FFFD. The two stay separate because the shell may not include
// the engine; this table keeps them from drifting apart.
#include "text/utf8_lossy.h"

#include <gtest/gtest.h>

#include "engine/utf.h"

namespace qarvo {
namespace {

TEST(Utf8Lossy, ReplacesAsTheEngineDoes) {
  const std::string cases[] = {
      "plain",
      "\xE1\x80\x80 Myanmar",
      "\x80",              // a lone continuation byte
      "\xC0\xAF",          // an overlong form: two replacements
      "\xE0\x80\xAF",      // overlong in three bytes
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF0\x9F\x98",      // cut short: one replacement
      "\xE1\x80",          // cut short at the end
      "a\xFF"
      "b\xFE",                 // bytes that never start a sequence
      "\xF0\x9F\x98\x80\xC2",  // a whole four-byte sequence, then a cut one
      std::string("\0x", 2),
  };
  for (const auto& bytes : cases) {
    std::string lossy = utf8Lossy(bytes);
    EXPECT_EQ(lossy, toUtf8(fromUtf8(bytes))) << testing::PrintToString(bytes);
    EXPECT_EQ(utf8CodePoints(lossy), fromUtf8(bytes)) << testing::PrintToString(bytes);
    EXPECT_EQ(isWellFormedUtf8(bytes), isValidUtf8(bytes)) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace qarvo
