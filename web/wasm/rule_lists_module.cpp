// Test-only module: compiles a rule list handed over as [from, to] rows in the tables' notation
// and applies it, so that tests can hold any table file against another engine.
#include <emscripten/bind.h>

#include <memory>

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
    try {
      compiled_ = compileRules(rules, "list");
    } catch (const std::exception& e) {
      // A constructor cannot return its failure; this test-only module runs in Node alone.
      jsError(e.what()).throw_();
    }
  }

  emscripten::val apply(const std::u16string& text) const {
    return toJs(applyRules(compiled_, fromJs(text)));
  }

 private:
  CompiledRules compiled_;
};

}  // namespace
}  // namespace qarvo

EMSCRIPTEN_BINDINGS(qarvo_rule_lists) {
  emscripten::class_<qarvo::RuleListForJs>("RuleList")
      .constructor<const emscripten::val&>()
      .function("apply", &qarvo::RuleListForJs::apply);
}
