// The pattern and replacement languages, one global replacement at a time: each case is a single
// row applied to a text, written in the tables' notation (\uXXXX decoded in text and expectation).
#include <gtest/gtest.h>

#include "engine/pattern_program.h"
#include "engine/replacement.h"
#include "engine/rules.h"
#include "engine/utf.h"

namespace qarvo {
namespace {

struct Case {
  const char* from;
  const char* to;
  const char* text;
  const char* expected;
};

std::u32string applyOne(const char* from, const char* to, std::u32string text) {
  const Rule rule{from, to};
  return *applyRules(*compileRules(RuleList(&rule, 1), "case"), std::move(text));
}

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("`") + c.from + "` -> `" + c.to + "` on \"" + c.text + "\"");
    EXPECT_EQ(toUtf8(applyOne(c.from, c.to, decodeEscapes(c.text))),
              toUtf8(decodeEscapes(c.expected)));
  }
}

TEST(Matcher, LiteralsAndSyntaxCharacters) {
  runCases({
      {"{", "X", "a{b}", "aXb}"},
      {"a{2}", "X", "aa a{2}", "aa X"},
      {"}", "X", "}}", "XX"},
      {"]|}", "X", "a]}", "aXX"},
      {" ", "_", "a b", "a_b"},
      {"\\u0024", "D", "a$b", "aDb"},
      {"\\u002A", "S", "a*b", "aSb"},
      {"\\u005B", "B", "[x", "Bx"},
      {"\\u005C", "B", "a\\u005Cb", "aBb"},
      {"\\\\", "B", "a\\u005Cb", "aBb"},
      {"\\f\\n\\r", "E", "a\\u000C\\u000A\\u000Db", "aEb"},
      {"\\j", "J", "jJj", "JJJ"},
      {"\\u1000\\u103A", "\\u1004", "\\u1000\\u103A\\u1000", "\\u1004\\u1000"},
  });
}

TEST(Matcher, DotAndClasses) {
  runCases({
      {".", "x", "a\\u000Ab\\u000D\\u2028\\u2029c", "x\\u000Ax\\u000D\\u2028\\u2029x"},
      {"a.c", "X",
       "a\xF0\x9F\x98\x80"
       "c",
       "X"},
      {"[(\\u1062\\u103A)]", "X", "(\\u1062\\u103A)a\\u1062", "XXXXaX"},
      {"[\\u1062(\\u1062\\u103A)\\u1064]", "X", "\\u1062\\u103A\\u1064|", "XXX|"},
      {"[^\\u1040-\\u1049]", "X", "\\u1040a\\u000A\\u1049", "\\u1040XX\\u1049"},
      {"[-a]", "X", "-ab", "XXb"},
      {"[a-]", "X", "-ab", "XXb"},
      {"[$.?*|}[]", "X", "$.?*|}[a", "XXXXXXXa"},
      {"[\\u1000-\\u1021]+", "X", "\\u1000\\u1021\\u1022", "X\\u1022"},
      {"[^a]", "X",
       "\xF0\x9F\x98\x80"
       "a",
       "Xa"},
  });
}

TEST(Matcher, GroupsAndLookaround) {
  runCases({
      {"(a)(b)", "$2$1", "abab", "baba"},
      {"(?<one>a)(?<two>b)", "$<two>$<one>", "ab", "ba"},
      {"a(?=b)", "X", "abac", "Xbac"},
      {"a(?!b)", "X", "abac", "abXc"},
      {"a(?=(b))", "$1", "ab", "bb"},
      // Lookaround sees the rule's input, not what the rule has already replaced.
      {"a(?=a)", "b", "aaa", "bba"},
      {"(?<!a)a", "b", "aaa", "baa"},
      {"(?<![\\u1000-\\u1021])\\u1031([\\u1000-\\u1021])", "$1\\u1031",
       "\\u1031\\u1000 \\u1000\\u1031\\u1001", "\\u1000\\u1031 \\u1000\\u1031\\u1001"},
      {"(a)?b", "[$1]", "b ab", "[] [a]"},
      {"\\u1047((?=[\\u1000-\\u1021]\\u103A)|(?=[\\u102C-\\u1030]))", "\\u101B",
       "\\u1047\\u1000\\u103A \\u1047\\u102C \\u1047\\u1000",
       "\\u101B\\u1000\\u103A \\u101B\\u102C \\u1047\\u1000"},
  });
}

TEST(Matcher, AlternationQuantifiersAndBacktracking) {
  runCases({
      {"ab|a", "X", "aba", "XX"},
      {"a|ab", "X", "ab", "Xb"},  // the first alternative that succeeds, not the longest
      {"x(a|ab)c", "X", "xabc xac", "X X"},
      {"a+", "X", "aaa b a", "X b X"},
      {"ba*", "X", "b baa", "X X"},
      {"ab?c", "X", "ac abc abbc", "X X abbc"},
      {"a*a", "X", "aaa", "X"},
      {"[ab]*b", "X", "abab c", "X c"},
      {"a*", "X", "baac", "XbXXcX"},
      {"x*", "-", "ab", "-a-b-"},
      {"(a)?a", "[$1]", "a", "[]"},
  });
}

TEST(Matcher, AnchorsAndBackReference) {
  runCases({
      {"^a", "X", "aa", "Xa"},
      {"a$", "X", "aa", "aX"},
      {"a$", "X", "a\\u000A", "a\\u000A"},
      {"^", "/", "ab", "/ab"},
      {"$", "!", "ab", "ab!"},
      {"$", "!", "", "!"},
      {"([^\\u1040-\\u1049])\\u1040$", "$1\\u101D", "\\u1000\\u1040", "\\u1000\\u101D"},
      {"([^\\u1040-\\u1049])\\u1040$", "$1\\u101D", "\\u1000\\u1040\\u000A",
       "\\u1000\\u1040\\u000A"},
      {"([\\u102D\\u103A])\\1+", "$1", "\\u102D\\u102D\\u102D\\u103A\\u103A\\u102D",
       "\\u102D\\u103A\\u102D"},
      {"(a)\\1", "X", "aab", "Xb"},
  });
}

TEST(Matcher, GlobalReplacement) {
  runCases({
      {"\\u1032\\u1032", "\\u1032", "\\u1032\\u1032\\u1032", "\\u1032\\u1032"},
      {"aa", "X", "aaa", "Xa"},
      {"a", "", "banana", "bnn"},
      {"a", "X", "", ""},
      {"a", "aa", "a", "aa"},  // a row never sees its own output
  });
}

// The search looks for the rarest character a match needs, sixteen characters at a time, and
// may rewrite the text in place while replacements keep their length. Each case is also run on a
// long text of copies with padding of every length, so that matches fall on every position of a
// step and in the tail; the copies must convert one by one.
TEST(Matcher, LongTextsConvertLikeTheirPieces) {
  const std::vector<Case> cases = {
      {"(\\u1031)?([\\u1000-\\u1021])(\\u103C)?\\u1064", "<$1$2$3>",
       "\\u1031\\u1000\\u103C\\u1064\\u1000\\u1064\\u1064\\u1031\\u1000",
       "<\\u1031\\u1000\\u103C><\\u1000>\\u1064\\u1031\\u1000"},
      {"x(?=[yz])", "X", "xyxxz xa", "XyxXz xa"},
      {"[^\\u1040-\\u1049]\\u1040[ab]", "D", "q\\u1040a\\u1041\\u1040b", "D\\u1041\\u1040b"},
      {"[a-cx]", "#", "abcdxyz", "###d#yz"},
      {"[ac]", "#", "abcd", "#b#d"},
      // lengths mixed within one row: kept, grown, kept, shrunk
      {"(a)|(bc)|(d)d", "$1$1$2$3", "bcabcddbc", "bcaabcdbc"},
      {"(a)|(bc)", "$2", "abca", "bc"},
      // a leading run: the match starts where the run before the needed character starts
      {" *[\\u1053]", "#", "a  \\u1053 \\u1053\\u1053  b", "a###  b"},
      {"x+y", "#", "xxy xy y xx", "# # y xx"},
      // a lookbehind looks at the row's input, never at its own replacements
      {"(?<![a])b", "a", "bbbab", "aaaab"},
  };
  runCases(cases);
  for (const Case& c : cases) {
    for (int pad = 0; pad < 20; ++pad) {
      SCOPED_TRACE(std::string("`") + c.from + "` padded by " + std::to_string(pad));
      const std::u32string space(pad, U' ');
      std::u32string text, expected;
      for (int k = 0; k < 9; ++k) {
        text += space + decodeEscapes(c.text) + U"\n";
        expected += space + decodeEscapes(c.expected) + U"\n";
      }
      EXPECT_EQ(toUtf8(applyOne(c.from, c.to, text)), toUtf8(expected));
    }
  }
}

TEST(Matcher, MatchesAnywhere) {
  const Rule rules[] = {{"(?<![\\u1000-\\u1021])\\u1031([\\u1000-\\u1021])", "$1\\u1031"}};
  const CompiledRules compiled = *compileRules(rules, "case");
  EXPECT_TRUE(matchesAnywhere(compiled[0], decodeEscapes("a \\u1031\\u1000")));
  EXPECT_FALSE(matchesAnywhere(compiled[0], decodeEscapes("\\u1000\\u1031\\u1000")));
  EXPECT_FALSE(matchesAnywhere(compiled[0], U""));
}

TEST(Matcher, PatternsOutsideTheLanguageAreRefused) {
  const char* patterns[] = {
      "\\d", "\\b",    "\\2",   "\\1",     "(a",      "a)",       "*a",       "+",
      "a**", "a+?",    "a??",   "(?<=a)b", "(?:a)",   "(?<>a)",   "(?<1a>a)", "(?<one>a)(?<one>b)",
      "[a",  "[]",     "[z-a]", "\\u12",   "\\u12G4", "(?<!a+)b", "(ab)+",    "(ab)*",
      "^*",  "(?=a)?", "\\",    "[\\d]",   "[\\]]",
  };
  for (const char* p : patterns) {
    SCOPED_TRACE(p);
    const Rule rule{p, ""};
    EXPECT_FALSE(compileRules(RuleList(&rule, 1), "case").ok());
  }
}

// A lookaround saves every capture slot in a buffer of fixed size: the most groups a pattern may
// have fill it, one more is refused.
TEST(Matcher, GroupLimit) {
  std::string most, tooMany;
  for (int g = 0; g < 31; ++g) most += "(a)";
  tooMany = most + "(a)";
  most += "(?=(?!c)b)";
  EXPECT_EQ(applyOne(most.c_str(), "$1x", std::u32string(31, U'a') + U"b"), U"axb");
  const Rule refused{tooMany, ""};
  EXPECT_FALSE(compileRules(RuleList(&refused, 1), "case").ok());
  ParsedPattern built;  // not from the parser
  built.groupCount = kMaxGroups + 1;
  EXPECT_EQ(compileProgram(built).failure().message, "too many groups");
}

TEST(Matcher, ReplacementsOutsideTheLanguageAreRefused) {
  const Rule rules[][1] = {
      {{"(a)", "$2"}}, {{"(?<one>a)", "$<two>"}}, {{"a", "\\n"}},  {{"a", "$x"}},
      {{"a", "$"}},    {{"a", "$<one"}},          {{"a", "\\u12"}}};
  for (const auto& r : rules) {
    SCOPED_TRACE(r[0].to);
    EXPECT_FALSE(compileRules(r, "case").ok());
  }
}

TEST(Matcher, ErrorNamesListAndRow) {
  const Rule rules[] = {{"a", "b"}, {"(a", "b"}};
  const auto compiled = compileRules(rules, "knuRules");
  ASSERT_FALSE(compiled.ok());
  EXPECT_EQ(compiled.failure().message, "knuRules row 2: missing ')' at offset 2 in `(a` -> `b`");
}

}  // namespace
}  // namespace qarvo
