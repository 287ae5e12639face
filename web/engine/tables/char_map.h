// CharMap: a character map compiled from its table rows. Each key is exactly one character; a
// character that is not a key passes unchanged.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/rules.h"

namespace qarvo {

struct CharMap {
  std::unordered_map<char32_t, std::u32string> values;
  // The same map as a table over the keys' span, for lookups at text speed: per character from
  // `lo`, an index into `table`, or -1. Empty when the keys spread too far.
  char32_t lo = 0;
  std::vector<int32_t> slot;
  std::vector<std::u32string> table;
};

// The value for c, or nullptr when c is not a key.
inline const std::u32string* lookup(const CharMap& map, char32_t c) {
  if (!map.slot.empty()) {
    const uint32_t off = static_cast<uint32_t>(c - map.lo);
    if (off >= map.slot.size() || map.slot[off] < 0) return nullptr;
    return &map.table[static_cast<size_t>(map.slot[off])];
  }
  const auto found = map.values.find(c);
  return found == map.values.end() ? nullptr : &found->second;
}

// Decodes the rows' notation (\uXXXX escapes; a backslash not starting one stands for itself).
// A key that is not exactly one character, or a key given twice, fails the map, naming its row.
Result<CharMap> compileCharMap(std::span<const MapEntry> entries, std::string_view mapName);

// Every character replaced through the map in one pass; what a value brings in is not looked up.
std::u32string mapCharacters(const CharMap& map, std::u32string_view text);

}  // namespace qarvo
