// Reference checking over raw XML text. Nearly every '&' in a part starts a valid reference, so
// the text is searched for '&' alone; only a bad one makes the markup before it matter, to tell
// whether it stands in a comment, CDATA section, processing instruction or document type, where
// '&' is plain text.
#include "files/xml_references.h"

#include <array>
#include <cstring>

namespace qarvo {
namespace {

bool allowedCharacter(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// p is just past the '&'.
bool validReference(const char* p, const char* end) {
  if (p < end && *p == '#') {
    ++p;
    bool hex = p < end && *p == 'x';
    if (hex) ++p;
    const char* digits = p;
    unsigned long value = 0;
    for (int d; p < end && (d = digitValue(*p, hex)) >= 0; ++p) {
      value = value * (hex ? 16 : 10) + d;
      if (value > 0x10FFFF) return false;
    }
    return p > digits && p < end && *p == ';' && allowedCharacter(value);
  }
  static constexpr std::array<std::string_view, 5> kPredefined = {"amp;", "lt;", "gt;", "quot;",
                                                                  "apos;"};
  std::string_view rest(p, end - p);
  for (auto name : kPredefined) {
    if (rest.substr(0, name.size()) == name) return true;
  }
  return false;
}

bool startsWith(const char* p, const char* end, std::string_view s) {
  return static_cast<std::size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

const char* find(const char* p, const char* end, std::string_view s) {
  std::string_view rest(p, end - p);
  auto at = rest.find(s);
  return at == std::string_view::npos ? nullptr : p + at + s.size();
}

// The end of a document type declaration starting at p: its internal subset may hold quoted
// strings and comments with '>' or ']' inside.
const char* doctypeEnd(const char* p, const char* end) {
  int depth = 0;
  while (p < end) {
    char c = *p;
    if (c == '"' || c == '\'') {
      const void* close = std::memchr(p + 1, c, end - p - 1);
      if (!close) return nullptr;
      p = static_cast<const char*>(close) + 1;
    } else if (startsWith(p, end, "<!--")) {
      p = find(p + 4, end, "-->");
      if (!p) return nullptr;
    } else {
      if (c == '[') ++depth;
      if (c == ']') --depth;
      ++p;
      if (c == '>' && depth == 0) return p;
    }
  }
  return nullptr;
}

// For markup at p ('<'): the end of a comment, CDATA section, processing instruction or
// document type starting there, p itself for an element tag, nullptr when it never ends.
const char* literalRegionEnd(const char* p, const char* end) {
  if (startsWith(p, end, "<!--")) return find(p + 4, end, "-->");
  if (startsWith(p, end, "<![CDATA[")) return find(p + 9, end, "]]>");
  if (startsWith(p, end, "<?")) return find(p + 2, end, "?>");
  if (startsWith(p, end, "<!")) return doctypeEnd(p + 2, end);
  return p;
}

}  // namespace

bool referencesWellFormed(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  // Markup before `scanned` has been classified; it is never inside a literal region.
  const char* scanned = p;
  while (const void* found = std::memchr(p, '&', end - p)) {
    const char* amp = static_cast<const char*>(found);
    p = amp + 1;
    if (validReference(p, end)) continue;
    bool literal = false;
    while (!literal) {
      const void* lt = std::memchr(scanned, '<', amp - scanned);
      if (!lt) return false;
      const char* open = static_cast<const char*>(lt);
      const char* close = literalRegionEnd(open, end);
      if (!close) return false;
      if (close == open) {
        scanned = open + 1;
        continue;
      }
      scanned = close;
      literal = amp < close;
    }
    p = scanned;
  }
  return true;
}

}  // namespace qarvo
