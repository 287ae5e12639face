// The matcher's step budget: patterns that backtrack exponentially or with a high power of the
// text length fail, naming their row, and no row of any table comes near
// the budget on text built to make it backtrack.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion_cases.h"
#include "engine/matcher.h"
#include "engine/pattern_parser.h"
#include "engine/pattern_program.h"
#include "engine/replacement.h"
#include "engine/rules.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

struct Hostile {
  std::string pattern;
  std::u32string text;
};

TEST(MatchBudget, EndsPatternsThatBacktrackTooMuch) {
  const std::vector<Hostile> cases = {
      // 2^22 ways to share 22 characters between optional and fixed ones
      {repeated("a?", 22) + repeated("a", 22), std::u32string(22, U'a')},
      {repeated("(a)?", 22) + repeated("a", 22), std::u32string(22, U'a')},
      {repeated("(a|aa)?", 20) + "b", std::u32string(40, U'a') + U"cb"},
      // repetitions of the same set that fail at the end: a power of the text length
      {"a*a*a*a*b", std::u32string(2000, U'a') + U"cb"},
      {"(a)\\1*\\1*\\1*b", std::u32string(2000, U'a') + U"cb"},
      {"x(?=a*a*a*b)", std::u32string(U"x").append(2000, U'a').append(U"cb")},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Rule rule{c.pattern, "x"};
    const CompiledRules rules = *compileRules(RuleList(&rule, 1), "hostile");
    auto applied = applyRules(rules, c.text);
    ASSERT_FALSE(applied.ok()) << "the budget was not spent";
    EXPECT_TRUE(applied.failure().message.starts_with(
        "hostile row 1: the pattern backtracks too much: the match attempt at offset "))
        << applied.failure().message;
    // The same rules go on working on text where they have little to try.
    EXPECT_EQ(*applyRules(rules, U"ccc"), U"ccc");
  }
}

TEST(MatchBudget, LeavesTheMatchOfAPatternThatFits) {
  const std::string pattern = repeated("a?", 8) + repeated("a", 8);
  const Rule rule{pattern, "x"};
  const CompiledRules rules = *compileRules(RuleList(&rule, 1), "case");
  EXPECT_EQ(*applyRules(rules, std::u32string(8, U'a') + U"b"), U"xb");
  EXPECT_EQ(*applyRules(rules, std::u32string(7, U'a')), std::u32string(7, U'a'));
}

constexpr Table kRuleTables[] = {
    Table::knuRules,      Table::newKarenRules, Table::sawKanyawRules,  Table::sawcfcrRules,
    Table::ydnRules,      Table::kbtsRules,     Table::sawmuRules,      Table::sboRules,
    Table::zwekabinRules, Table::kp1Rules,      Table::kp1ReorderRules, Table::zawgyiRules,
};

// Every character a pattern names and its neighbours, so that text drawn from it meets the
// pattern's classes, their edges and the characters just outside them.
std::u32string alphabetOf(std::string_view pattern) {
  std::u32string out;
  for (const char32_t c : decodeEscapes(pattern)) {
    for (const char32_t k : {char32_t(c - 1), c, char32_t(c + 1)}) {
      if (out.find(k) == std::u32string::npos) out += k;
    }
  }
  return out;
}

// Texts that make a backtracking matcher work: long runs of one character, runs of two taking
// turns, and random text with long runs, all over the pattern's own alphabet.
std::vector<std::u32string> hostileTexts(std::u32string_view alphabet, std::mt19937& random) {
  std::vector<std::u32string> texts;
  for (const char32_t c : alphabet) texts.emplace_back(300, c);
  for (int k = 0; k < 8; ++k) {
    const char32_t a = alphabet[random() % alphabet.size()];
    const char32_t b = alphabet[random() % alphabet.size()];
    std::u32string text;
    for (int run = 0; run < 20; ++run) text += std::u32string(1 + random() % 12, run % 2 ? a : b);
    texts.push_back(text);
  }
  for (int k = 0; k < 8; ++k) {
    std::u32string text;
    while (text.size() < 300) {
      text += std::u32string(1 + random() % 20, alphabet[random() % alphabet.size()]);
    }
    texts.push_back(text);
  }
  return texts;
}

// At every start of every hostile text, the attempt spends at most a sixteenth of its budget.
TEST(MatchBudget, NoTableRowComesNearIt) {
  std::mt19937 random(1101);
  MatchScratch scratch;
  for (const Table table : kRuleTables) {
    const RuleList rows = tableRules(table);
    for (size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE(std::string(tableName(table)) + " row " + std::to_string(r + 1));
      const Program program = *compileProgram(*parsePattern(rows[r].from));
      for (const std::u32string& text : hostileTexts(alphabetOf(rows[r].from), random)) {
        for (size_t pos = 0; pos <= text.size(); ++pos) {
          matchAt(program, text, pos, scratch);
          const int64_t margin = matchStepBudget(pos, text.size()) / 16;
          if (scratch.steps > margin) {
            ADD_FAILURE() << scratch.steps << " steps at " << pos << " of "
                          << testing::codePoints(text);
          }
        }
      }
    }
  }
}

// Whole conversions on long hostile text: no registered converter ever runs out of budget.
TEST(MatchBudget, NoConverterRunsOutOfIt) {
  std::u32string alphabet;
  for (const Table table : kRuleTables) {
    for (const Rule& row : tableRules(table)) alphabet += alphabetOf(row.from);
  }
  std::mt19937 random(1102);
  std::vector<std::u32string> texts;
  for (int k = 0; k < 4; ++k) {
    std::u32string text;
    while (text.size() < 20000) {
      text += std::u32string(1 + random() % 40, alphabet[random() % alphabet.size()]);
    }
    texts.push_back(text);
  }
  for (const ConverterEntry& entry : converterRegistry()) {
    for (const std::u32string& text : texts) {
      EXPECT_TRUE(convertText(text, entry.id).ok()) << entry.id;
    }
  }
}

}  // namespace
}  // namespace qarvo
