// Compiles character-map rows and applies a map in one pass over the text.
#include "engine/tables/char_map.h"

#include <algorithm>

#include "engine/replacement.h"
#include "engine/tables/tables.h"

namespace qarvo {
namespace {

// A lookup table over the keys' span stays below this many entries.
constexpr char32_t kTableSpanLimit = 0x10000;

}  // namespace

Result<CharMap> compileCharMap(std::span<const MapEntry> entries, std::string_view mapName) {
  CharMap map;
  for (size_t row = 0; row < entries.size(); ++row) {
    const std::u32string key = decodeEscapes(entries[row].key);
    const std::string where = std::string(mapName) + " row " + std::to_string(row + 1);
    if (key.size() != 1) return Failure{where + ": a key must be one character"};
    if (!map.values.emplace(key[0], decodeEscapes(entries[row].value)).second) {
      return Failure{where + ": the key is given twice"};
    }
  }
  if (map.values.empty()) return map;
  char32_t lo = map.values.begin()->first, hi = lo;
  for (const auto& [key, value] : map.values) {
    lo = std::min(lo, key);
    hi = std::max(hi, key);
  }
  if (hi - lo >= kTableSpanLimit) return map;
  map.lo = lo;
  map.slot.assign(hi - lo + 1, -1);
  for (const auto& [key, value] : map.values) {
    map.slot[key - lo] = static_cast<int32_t>(map.table.size());
    map.table.push_back(value);
  }
  return map;
}

// Measured first, then written through a pointer: appending value by value costs more than the
// lookups.
std::u32string mapCharacters(const CharMap& map, std::u32string_view text) {
  size_t length = 0;
  for (const char32_t c : text) {
    const std::u32string* value = lookup(map, c);
    length += value == nullptr ? 1 : value->size();
  }
  std::u32string out(length, U'\0');
  char32_t* o = out.data();
  for (const char32_t c : text) {
    const std::u32string* value = lookup(map, c);
    if (value == nullptr) {
      *o++ = c;
    } else {
      for (const char32_t v : *value) *o++ = v;
    }
  }
  return out;
}

}  // namespace qarvo
