// The two key maps are compiled once; the Zawgyi stage is shared with the "zawgyi" converter.
#include "engine/via_zawgyi.h"

#include "engine/tables/tables.h"
#include "engine/zawgyi.h"

namespace qarvo {
namespace {

const CharMap& compiledMap(Table table) {
  static const CharMap kWinInnwa =
      builtIn(compileCharMap(tableMap(Table::winInnwaMap), tableName(Table::winInnwaMap)));
  static const CharMap kWwinBurmese =
      builtIn(compileCharMap(tableMap(Table::wwinBurmeseMap), tableName(Table::wwinBurmeseMap)));
  return table == Table::winInnwaMap ? kWinInnwa : kWwinBurmese;
}

}  // namespace

Result<std::u32string> convertViaZawgyi(std::u32string_view text, const CharMap& map) {
  return convertZawgyi(mapCharacters(map, text));
}

Result<std::u32string> convertWinInnwa(std::u32string_view text) {
  return convertViaZawgyi(text, compiledMap(Table::winInnwaMap));
}

Result<std::u32string> convertWwinBurmese(std::u32string_view text) {
  return convertViaZawgyi(text, compiledMap(Table::wwinBurmeseMap));
}

}  // namespace qarvo
