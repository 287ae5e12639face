// Compiles character-map rows and applies a map in one pass over the text.
#include "engine/tables/char_map.h"

#include <algorithm>

#include "engine/tables/tables.h"
#include "engine/utf.h"

namespace qarvo {
namespace {

// A lookup table over the keys' span stays below this many entries.
constexpr char32_t kTableSpanLimit = 0x10000;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// \uXXXX with exactly four hex digits at text[i], or -1.
long escapeAt(std::string_view text, size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long value = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int digit = hexValue(text[k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  size_t plain = 0;
  for (size_t i = 0; i < text.size();) {
    const long escaped = escapeAt(text, i);
    if (escaped < 0) {
      ++i;
      continue;
    }
    out += fromUtf8(text.substr(plain, i - plain));
    out.push_back(static_cast<char32_t>(escaped));
    i += 6;
    plain = i;
  }
  out += fromUtf8(text.substr(plain));
  return out;
}

}  // namespace

CharMap compileCharMap(std::span<const MapEntry> entries, std::string_view mapName) {
  CharMap map;
  for (size_t row = 0; row < entries.size(); ++row) {
    const std::u32string key = decode(entries[row].key);
    const std::string where = std::string(mapName) + " row " + std::to_string(row + 1);
    if (key.size() != 1) throw TableError(where + ": a key must be one character");
    if (!map.values.emplace(key[0], decode(entries[row].value)).second) {
      throw TableError(where + ": the key is given twice");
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
