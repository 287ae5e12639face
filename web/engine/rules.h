// Rule lists: a pattern and a replacement per row, compiled once and applied row by row, each row
// as one global replacement over the output of the rows before it.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

// One row as written in a table file: pattern and replacement in the tables' own notation
// (\uXXXX escapes, $1..$3 and $<name> references).
struct Rule {
  std::string_view from;
  std::string_view to;
};

using RuleList = std::span<const Rule>;

// A row of a character map: one key character and its replacement, in the same notation.
struct MapEntry {
  std::string_view key;
  std::string_view value;
};

// A pattern that the rule language does not allow; a programming error, reported with its row.
class PatternError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A match attempt ran out of its step budget (matcher.h): the pattern backtracks too much on this
// text. No row of the conversion tables comes near the budget; patterns from elsewhere can.
class MatchBudgetExceeded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CompiledRuleData;  // the compiled pattern program and replacement; private to the engine

struct CompiledRule {
  std::shared_ptr<const CompiledRuleData> data;
};

using CompiledRules = std::vector<CompiledRule>;

// listName names the list in a PatternError ("knuRules row 17: ...").
CompiledRules compileRules(RuleList rules, std::string_view listName);
// MatchBudgetExceeded, naming the row, when a row's pattern backtracks too much on the text.
std::u32string applyRules(const CompiledRules& rules, std::u32string text);

// True when the rule's pattern matches anywhere in text.
bool matchesAnywhere(const CompiledRule& rule, std::u32string_view text);

}  // namespace qarvo
