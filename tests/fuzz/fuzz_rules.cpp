// The rule compiler and matcher on pattern / replacement / text triples, separated by 0xFF. A
// pattern or replacement outside the rule language must be refused with a PatternError; one that
// compiles must apply to any text deterministically and leave well-formed text, or, when it
// backtracks past the matcher's budget, say so with a MatchBudgetExceeded.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/rules.h"
#include "engine/utf.h"
#include "fuzz_input.h"

using namespace qarvo;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = fuzz::splitFields(fuzz::asText(data, size), 3);
  const Rule rule{fields[0], fields[1]};
  CompiledRules compiled;
  try {
    compiled = compileRules(RuleList(&rule, 1), "fuzz");
  } catch (const PatternError&) {
    return 0;
  } catch (const std::exception& e) {
    fuzz::broken(std::string("compiling raised something other than a PatternError: ") + e.what());
  }
  require(compiled.size() == 1, "one row compiles to one rule");
  const std::u32string text = fromUtf8(fields[2]);
  try {
    std::u32string once = applyRules(compiled, text);
    require(applyRules(compiled, text) == once, "two applications of one rule differ");
    require(fuzz::wellFormedUtf8(toUtf8(once)), "the result does not encode as UTF-8");
    (void)matchesAnywhere(compiled[0], text);
  } catch (const MatchBudgetExceeded&) {
    return 0;
  } catch (const std::exception& e) {
    fuzz::broken(std::string("applying a compiled rule raised: ") + e.what());
  }
  return 0;
}
