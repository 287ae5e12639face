// CharMap: a character map compiled from its table rows. Each key is exactly one character; a
// character that is not a key passes unchanged.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/rules.h"

namespace qarvo {

struct CharMap {
  std::unordered_map<char32_t, std::u32string> values;
};

// Decodes the rows' notation (\uXXXX escapes; a backslash not starting one stands for itself).
// A key that is not exactly one character, or a key given twice, is a TableError naming the map.
CharMap compileCharMap(std::span<const MapEntry> entries, std::string_view mapName);

// Every character replaced through the map in one pass; what a value brings in is not looked up.
std::u32string mapCharacters(const CharMap& map, std::u32string_view text);

}  // namespace qarvo
