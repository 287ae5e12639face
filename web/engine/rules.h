// Rule lists: a pattern and a replacement per row, compiled once and applied row by row, each row
// as one global replacement over the output of the rows before it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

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

struct CompiledRuleData;  // the compiled pattern program and replacement; private to the engine

struct CompiledRule {
  std::shared_ptr<const CompiledRuleData> data;
};

using CompiledRules = std::vector<CompiledRule>;

// A pattern or replacement outside the rule language fails the list, naming it and the row
// ("knuRules row 17: ...").
Result<CompiledRules> compileRules(RuleList rules, std::string_view listName);
// Fails, naming the row, when a row's pattern backtracks too much on the text (matcher.h): no row
// of the conversion tables comes near that budget; patterns from elsewhere can.
Result<std::u32string> applyRules(const CompiledRules& rules, std::u32string text);

// True when the rule's pattern matches anywhere in text.
bool matchesAnywhere(const CompiledRule& rule, std::u32string_view text);

}  // namespace qarvo
