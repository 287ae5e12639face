// Decoding and expansion of replacement templates.
#include "engine/replacement.h"

#include "engine/rules.h"
#include "engine/utf.h"

namespace qarvo {
namespace {

// The value of one hexadecimal digit of either case, such as 11 for 'b' or 'B'; -1 for any other
// character.
int hexDigit(char32_t h) {
  if (h >= U'0' && h <= U'9') return static_cast<int>(h - U'0');
  if (h >= U'A' && h <= U'F') return static_cast<int>(h - U'A' + 10);
  if (h >= U'a' && h <= U'f') return static_cast<int>(h - U'a' + 10);
  return -1;
}

// The \uXXXX escape at s[i], or -1.
long escapeAt(const std::u32string& s, size_t i) {
  // An escape takes six characters: a backslash, a u and four digits. A shorter tail, or a
  // non-digit among the four, is no escape.
  if (i + 6 > s.size()) return -1;
  if (s[i] != U'\\' || s[i + 1] != U'u') return -1;
  long v = 0;
  for (size_t k = 2; k < 6; ++k) {
    const int d = hexDigit(s[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

// Unlike parseReplacement, this keeps a backslash that starts no escape as itself. After an
// escape, i += 5 and the loop's ++i together step over all six characters.
std::u32string decodeEscapes(std::string_view source) {
  const std::u32string s = fromUtf8(source);
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const long e = escapeAt(s, i);
    if (e >= 0) {
      out.push_back(static_cast<char32_t>(e));
      i += 5;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

Result<Replacement> parseReplacement(std::string_view source, const Program& pattern) {
  const std::u32string s = fromUtf8(source);
  Replacement r;
  // Consecutive literals grow the last literal piece. The first literal, or one that follows a
  // reference, opens a new piece at the current end of r.text.
  auto literal = [&](char32_t c) {
    if (r.pieces.empty() || r.pieces.back().group != 0) {
      r.pieces.push_back({0, static_cast<uint32_t>(r.text.size()), 0});
    }
    r.text.push_back(c);
    ++r.pieces.back().length;
  };
  // A reference clears literalOnly, which keeps the row out of the substitution runs in rules.cpp.
  auto reference = [&](int group) {
    r.pieces.push_back({group, 0, 0});
    r.literalOnly = false;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (c == U'\\') {
      const long e = escapeAt(s, i);
      if (e < 0) return Failure{"a replacement holds a backslash that is not \\uXXXX"};
      literal(static_cast<char32_t>(e));
      i += 5;
    } else if (c == U'$') {
      const char32_t d = i + 1 < s.size() ? s[i + 1] : 0;
      // Only one digit is read, so "$12" is group 1 followed by a literal 2, and "$0" is refused.
      if (d >= U'1' && d <= U'9') {
        const int g = static_cast<int>(d - U'0');
        if (g > pattern.groupCount) {
          return Failure{"replacement refers to $" + std::to_string(g) +
                         ", a group the pattern does not have"};
        }
        reference(g);
        ++i;
      } else if (d == U'<') {
        const size_t close = s.find(U'>', i + 2);
        if (close == std::u32string::npos) return Failure{"unterminated $< in a replacement"};
        const std::u32string name = s.substr(i + 2, close - i - 2);
        int group = 0;
        // The loop has no break, so a name listed twice resolves to its last entry; group 0 means
        // the name was not found.
        for (const auto& [n, g] : pattern.names) {
          if (n == name) group = g;
        }
        if (group == 0) {
          return Failure{"replacement refers to $<" + toUtf8(name) +
                         ">, a name the pattern does not have"};
        }
        reference(group);
        i = close;
      } else {
        return Failure{"a replacement holds a '$' that is not a group reference"};
      }
    } else {
      literal(c);
    }
  }
  return r;
}

// caps holds each group's start and end at 2g and 2g+1. A group with a negative start, or with an
// end before its start, adds nothing. Writes through out are unchecked, so the caller must size
// the buffer.
char32_t* expand(const Replacement& r, const char32_t* text, const std::vector<int32_t>& caps,
                 char32_t* out) {
  for (const ReplacementPiece& p : r.pieces) {
    const char32_t* from;
    const char32_t* to;
    if (p.group == 0) {
      from = r.text.data() + p.offset;
      to = from + p.length;
    } else {
      const int32_t s = caps[2 * p.group], e = caps[2 * p.group + 1];
      if (s < 0 || e < s) continue;
      from = text + s;
      to = text + e;
    }
    while (from != to) *out++ = *from++;  // pieces are a few characters long
  }
  return out;
}

}  // namespace qarvo
