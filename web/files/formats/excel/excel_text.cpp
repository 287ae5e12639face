// Cell texts keep characters XML cannot hold as _xHHHH_ escapes. Converting the stored form
// would run the converters over the escape's letters, so texts are decoded first and encoded
// again after; whatever XML cannot hold goes back out escaped.
#include <cstdio>

#include "engine/utf.h"
#include "files/formats/excel/string_item.h"

namespace qarvo {
namespace {

// The noncharacters that stand for lone halves: Unicode keeps them for a program's own use.
constexpr char32_t kFirstStandIn = 0xFDD0;
constexpr std::size_t kStandIns = 32;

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

// The UTF-8 of U+FDD0..U+FDEF: EF B7 90..AF.
bool holdsStandIn(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xB7 &&
        static_cast<unsigned char>(s[i + 2]) >= 0x90 &&
        static_cast<unsigned char>(s[i + 2]) <= 0xAF) {
      return true;
    }
  }
  return false;
}

void appendCodePoint(std::string& out, char32_t c) { out += toUtf8(std::u32string(1, c)); }

}  // namespace

std::string decodeCellText(std::string_view stored, LoneHalves* halves) {
  if (stored.find("_x") == std::string_view::npos) return std::string(stored);
  // A text that holds a stand-in itself could not tell it from a half: halves become U+FFFD.
  if (halves && holdsStandIn(stored)) halves = nullptr;
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    int v = stored[i] == '_' ? escapeAt(stored, i) : -1;
    // A character beyond the first plane is escaped as its two UTF-16 halves.
    int low = v >= 0xD800 && v <= 0xDBFF ? escapeAt(stored, i + 7) : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      appendCodePoint(out, static_cast<char32_t>(0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00)));
      i += 13;
    } else if (v >= 0xD800 && v <= 0xDFFF) {
      std::string_view escape = stored.substr(i, 7);
      std::size_t k = 0;
      if (halves) {
        while (k < halves->escapes.size() && halves->escapes[k] != escape) ++k;
        if (k == halves->escapes.size() && k < kStandIns) halves->escapes.emplace_back(escape);
      }
      bool standIn = halves && k < halves->escapes.size();
      appendCodePoint(out, standIn ? kFirstStandIn + static_cast<char32_t>(k) : 0xFFFD);
      i += 6;
    } else if (v >= 0) {
      appendCodePoint(out, static_cast<char32_t>(v));
      i += 6;
    } else {
      out += stored[i];
    }
  }
  return out;
}

std::string encodeCellText(std::string_view shown, const LoneHalves* halves) {
  std::string out;
  out.reserve(shown.size());
  char buf[8];
  for (std::size_t i = 0; i < shown.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(shown[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || (c == '_' && escapeAt(shown, i) >= 0)) {
      std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
      out += buf;
      continue;
    }
    if (c == 0xEF && i + 2 < shown.size()) {
      unsigned char b1 = static_cast<unsigned char>(shown[i + 1]);
      unsigned char b2 = static_cast<unsigned char>(shown[i + 2]);
      // U+FFFE and U+FFFF: no XML text can hold them.
      if (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)) {
        out += b2 == 0xBE ? "_xFFFE_" : "_xFFFF_";
        i += 2;
        continue;
      }
      if (halves && b1 == 0xB7 && b2 >= 0x90 && b2 <= 0xAF &&
          static_cast<std::size_t>(b2 - 0x90) < halves->escapes.size()) {
        out += halves->escapes[b2 - 0x90];
        i += 2;
        continue;
      }
    }
    out += shown[i];
  }
  return out;
}

}  // namespace qarvo
