// All Kp1 patterns are compiled once and reused by every call.
#include "engine/kp1.h"

#include <array>

#include "engine/rules.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

// A U+1031 not after a consonant but before one changes places with that consonant.
constexpr std::array kPlacement = {
    Rule{"(?<![\\u1000-\\u1021])\\u1031([\\u1000-\\u1021])", "$1\\u1031"},
};

// The reordering row that runs once more at the end: rows after it can form its sequence again.
constexpr size_t kRepeatedReorderRow = 10;

struct Kp1Rules {
  CompiledRules keys;
  CompiledRules placement;
  CompiledRules reorder;
  CompiledRules finalRow;
};

const Kp1Rules& kp1() {
  static const Kp1Rules rules = [] {
    const RuleList reorder = tableRules(Table::kp1ReorderRules);
    return Kp1Rules{
        compileRules(tableRules(Table::kp1Rules), tableName(Table::kp1Rules)),
        compileRules(kPlacement, "kp1Placement"),
        compileRules(reorder, tableName(Table::kp1ReorderRules)),
        compileRules(reorder.subspan(kRepeatedReorderRow - 1, 1), "kp1FinalReplacement"),
    };
  }();
  return rules;
}

}  // namespace

std::u32string convertKp1(std::u32string_view text) {
  if (text.empty()) return {};
  const Kp1Rules& rules = kp1();
  std::u32string t = applyRules(rules.keys, std::u32string(text));
  // Each pass moves every such U+1031 at most one place and lowers the number of (U+1031,
  // consonant) pairs standing in the wrong order, so the loop ends.
  while (matchesAnywhere(rules.placement.front(), t)) t = applyRules(rules.placement, std::move(t));
  t = applyRules(rules.reorder, std::move(t));
  return applyRules(rules.finalRow, std::move(t));
}

}  // namespace qarvo
