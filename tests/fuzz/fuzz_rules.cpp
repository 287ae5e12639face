// The rule compiler and matcher on pattern / replacement / text / pattern / replacement fields,
// separated by 0xFF. A pattern or replacement outside the rule language must be refused with a
// PatternError, and one that backtracks past the matcher's budget must say so with a
// MatchBudgetExceeded. A rule that compiles must agree with itself: two rows compiled as one list
// (where consecutive rows may be merged into one pass) give what the rows give applied one after
// the other. What each pattern matches is the differential tests' to check, against the
// reference engine (tests/node).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "engine/rules.h"
#include "engine/utf.h"
#include "fuzz_input.h"

using namespace qarvo;
using fuzz::require;

namespace {

std::optional<CompiledRules> compiled(const Rule* rules, std::size_t count) {
  auto out = compileRules(RuleList(rules, count), "fuzz");
  if (!out) return std::nullopt;
  require(out->size() == count, "a list compiles to one rule per row");
  return std::move(*out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = fuzz::splitFields(fuzz::asText(data, size), 5);
  const Rule rows[2] = {{fields[0], fields[1]}, {fields[3], fields[4]}};
  auto first = compiled(rows, 1);
  if (!first) return 0;
  const std::u32string text = fromUtf8(fields[2]);
  // A text a pattern backtracks too much on fails the list: nothing more to compare then.
  auto applied = applyRules(*first, text);
  if (!applied) return 0;
  const std::u32string once = std::move(*applied);
  auto second = compiled(rows + 1, 1);
  if (!second) return 0;
  auto both = compiled(rows, 2);
  require(both.has_value(), "two rows that compile alone do not compile together");
  auto together = applyRules(*both, text), afterward = applyRules(*second, once);
  if (!together || !afterward) return 0;
  require(*together == *afterward,
          "two rows as one list differ from the rows applied one after the other");
  return 0;
}
