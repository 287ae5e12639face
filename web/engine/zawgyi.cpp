// The Zawgyi list is compiled once and shared by every call and every converter that ends in it.
#include "engine/zawgyi.h"

#include "engine/rules.h"
#include "engine/tables/tables.h"

namespace qarvo {

Result<std::u32string> convertZawgyi(std::u32string_view text) {
  static const CompiledRules kRules =
      builtIn(compileRules(tableRules(Table::zawgyiRules), tableName(Table::zawgyiRules)));
  return applyRules(kRules, std::u32string(text));
}

}  // namespace qarvo
