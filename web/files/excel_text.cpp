// Cell texts keep characters XML cannot hold as _xHHHH_ escapes. Converting the stored form
// would run the converters over the escape's letters, so texts are decoded first and encoded
// again after.
#include <cstdio>

#include "engine/utf.h"
#include "files/workbook.h"

namespace qarvo {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point of an escape at pos, or -1.
int escapeAt(std::string_view s, std::size_t pos) {
  if (pos + 7 > s.size() || s[pos] != '_' || s[pos + 1] != 'x' || s[pos + 6] != '_') return -1;
  int v = 0;
  for (int i = 2; i < 6; ++i) {
    int h = hexValue(s[pos + i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::string decodeCellText(std::string_view stored) {
  if (stored.find("_x") == std::string_view::npos) return std::string(stored);
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    int v = stored[i] == '_' ? escapeAt(stored, i) : -1;
    // A character beyond the first plane is escaped as its two UTF-16 halves.
    int low = v >= 0xD800 && v <= 0xDBFF ? escapeAt(stored, i + 7) : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      out += toUtf8(std::u32string(
          1, static_cast<char32_t>(0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00))));
      i += 13;
    } else if (v >= 0) {
      out += toUtf8(std::u32string(1, static_cast<char32_t>(v)));
      i += 6;
    } else {
      out += stored[i];
    }
  }
  return out;
}

std::string encodeCellText(std::string_view shown) {
  std::string out;
  out.reserve(shown.size());
  char buf[8];
  for (std::size_t i = 0; i < shown.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(shown[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || (c == '_' && escapeAt(shown, i) >= 0)) {
      std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += shown[i];
    }
  }
  return out;
}

}  // namespace qarvo
