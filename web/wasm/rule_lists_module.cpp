// Test-only module: compiles a rule list handed over as [from, to] rows in the tables' notation
// and applies it, so that tests can hold any table file against another engine.
#include <emscripten/bind.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/rules.h"
#include "wasm/js_string.h"

namespace qarvo {
namespace {

class RuleListForJs {
 public:
  explicit RuleListForJs(const emscripten::val& rows) {
    // The rows are read only while compiling; the compiled list keeps no view of them.
    const unsigned n = rows["length"].as<unsigned>();
    std::vector<std::string> from, to;
    for (unsigned i = 0; i < n; ++i) {
      from.push_back(rows[i][0].as<std::string>());
      to.push_back(rows[i][1].as<std::string>());
    }
    std::vector<Rule> rules;
    for (unsigned i = 0; i < n; ++i) rules.push_back({from[i], to[i]});
    // A constructor cannot return its failure: the list keeps it, and apply answers it.
    auto compiled = compileRules(rules, "list");
    if (compiled) {
      compiled_ = std::move(*compiled);
    } else {
      failure_ = std::move(compiled).failure().message;
    }
  }

  emscripten::val apply(const std::u16string& text) const {
    if (failure_) return jsError(*failure_);
    auto applied = applyRules(compiled_, fromJs(text));
    if (!applied) return jsError(applied.failure().message);
    return toJs(*applied);
  }

 private:
  CompiledRules compiled_;
  std::optional<std::string> failure_;
};

}  // namespace
}  // namespace qarvo

EMSCRIPTEN_BINDINGS(qarvo_rule_lists) {
  emscripten::class_<qarvo::RuleListForJs>("RuleList")
      .constructor<const emscripten::val&>()
      .function("apply", &qarvo::RuleListForJs::apply);
}
