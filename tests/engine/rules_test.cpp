// Rule lists: rows run in order on the output of the rows before them. The lists here are built
// so that substitution rows either can or cannot be run together as one table pass; the result
// must be the row-by-row one in both cases.
#include "engine/rules.h"

#include <gtest/gtest.h>

#include "engine/replacement.h"
#include "engine/utf.h"

namespace qarvo {
namespace {

struct ListCase {
  std::vector<Rule> rows;
  const char* text;
  const char* expected;
};

TEST(Rules, RowsSeeEarlierOutputOnly) {
  const std::vector<ListCase> cases = {
      // a later row rewrites an earlier replacement
      {{{"a", "b"}, {"b", "c"}}, "ab", "cc"},
      {{{"a", "b"}, {"c", "d"}}, "ac", "bd"},
      // the first row naming a character wins
      {{{"a", "x"}, {"a|b", "y"}}, "ab", "xy"},
      {{{"[ab]", "\\u1000"}, {"\\u1000", "z"}, {"q", "r"}}, "aqb\\u1000", "zrzz"},
      // a row that maps a character to text holding it
      {{{"a", "aa"}, {"b", "a"}}, "ab", "aaa"},
      // substitution rows around a context row
      {{{"a", "b"}, {"b(?=c)", "B"}, {"c", "a"}}, "abc", "bBa"},
      // in the style of a real list: a later row maps U+103A, an earlier row produced it
      {{{"\\u103A", "\\u103B"}, {"\\u1039", "\\u103A"}}, "\\u1039\\u103A", "\\u103A\\u103B"},
      // rows whose single character sits in a group: one pass when the replacement names no group
      {{{"(a|b)", "x"}, {"(c)", "y"}}, "abc", "xxy"},
      {{{"(a|b)", "c"}, {"(c)", "d"}}, "ab", "dd"},
      {{{"(a)", "$1$1"}, {"b", "a"}}, "ab", "aaa"},
      // runs that delete, keep or lengthen characters, over a few characters or many
      {{{"a", ""}, {"b", "bb"}}, "abab", "bbbb"},
      {{{"a", "x"}, {"b", "yy"}, {"c", "z"}}, "cabc", "zxyyz"},
      {{{"[a-e]", "1"}, {"[g-k]", "22"}, {"m", ""}, {"[o-s]", "3"}, {"u", "4"}, {"w", "5"}},
       "agmoquwz",
       "1223345z"},
      {{{"x", "y"}}, "", ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.text);
    const CompiledRules compiled = *compileRules(c.rows, "case");
    const std::u32string text = decodeEscapes(c.text);
    EXPECT_EQ(toUtf8(*applyRules(compiled, text)), toUtf8(decodeEscapes(c.expected)));
    // Long texts take the presence-counting path; the result must be the same per copy.
    std::u32string longText, longExpected;
    for (int i = 0; i < 100; ++i) {
      longText += text + U"\n";
      longExpected += decodeEscapes(c.expected) + U"\n";
    }
    EXPECT_EQ(toUtf8(*applyRules(compiled, longText)), toUtf8(longExpected));
  }
}

TEST(Rules, PartOfAListGivesTheSameAsCompilingThatPart) {
  const std::vector<Rule> rows = {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"x", "y"}};
  const CompiledRules all = *compileRules(rows, "case");
  const CompiledRules tail(all.begin() + 1, all.end());
  EXPECT_EQ(*applyRules(tail, U"abcx"), U"addy");
  EXPECT_EQ(*applyRules(all, U"abcx"), U"dddy");
}

TEST(Rules, CharactersNoRowNamesPassUnchanged) {
  const std::vector<Rule> rows = {{"a", "\\u1000"}, {"[^\\u1000]\\u1000", "Q"}};
  const CompiledRules compiled = *compileRules(rows, "case");
  const std::u32string emoji = fromUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(*applyRules(compiled, emoji), emoji);
  EXPECT_EQ(*applyRules(compiled, emoji + U"a"), U"Q");
}

}  // namespace
}  // namespace qarvo
