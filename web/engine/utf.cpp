// Conversions between UTF-8, UTF-16 and code-point strings. The UTF-8 decoder replaces each
// maximal ill-formed subpart with one U+FFFD, the way a browser's decoder does.
#include "engine/utf.h"

#include <cstdint>
#include <cstring>

#include "engine/utf8_step.h"

namespace qarvo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

std::u32string fromUtf8(std::string_view text) {
  std::u32string out;
  // Every code point takes at least one byte, so text.size() is an upper bound on the result.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8StepAt(text, i);
    out.push_back(step.valid ? step.codePoint : kReplacement);
    // Each step advances at least one byte, so the loop ends; the truncated "\xE2\x82" gives one
    // U+FFFD of length 2.
    i += step.length;
  }
  return out;
}

// Parts are read whole before they are parsed, and they are mostly ASCII markup: eight bytes
// with no high bit are eight well-formed sequences, taken at once.
bool isValidUtf8(std::string_view text) {
  // Masks the top bit of all eight bytes; memcpy avoids an unaligned load, and byte order does not
  // matter because each byte's mask is the same.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::size_t at = 0; at < text.size();) {
    // The last fewer-than-eight bytes, and any block with a high bit, go through the step reader
    // one sequence at a time.
    if (text.size() - at >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, text.data() + at, 8);
      if ((eight & kHighBits) == 0) {
        at += 8;
        continue;
      }
    }
    const Utf8Step step = utf8StepAt(text, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // UTF-8 cannot carry surrogates or values past U+10FFFF, so they become U+FFFD.
    if (isSurrogate(c) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // For U+00E9: 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u32string fromUtf16(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // For D83D DE00: 0x10000 + (0x3D<<10) + 0x200 = U+1F600; an unpaired half falls to the else
      // branch unchanged.
      out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string toUtf16(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates are not replaced here, so lone ones read by fromUtf16 come back as they were.
    if (c > 0x10FFFF) c = kReplacement;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // For U+1F600: 0xF600 gives 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

}  // namespace qarvo
