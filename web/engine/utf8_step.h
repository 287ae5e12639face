// One step of reading UTF-8, shared by the engine and the desktop shell so that both read bytes
// alike: each maximal ill-formed subpart counts as one replaced character, the way a browser's
// decoder reads. Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <string_view>

namespace qarvo {

struct Utf8Step {
  std::size_t length;  // bytes read: the whole sequence, or the ill-formed subpart (at least 1)
  char32_t codePoint;  // when valid
  bool valid;
};

// The sequence that starts at text[at] (at < text.size()).
constexpr Utf8Step utf8StepAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {1, lead, true};
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the next byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return {1, 0, false};
  }
  char32_t cp = lead & (0x3F >> need);
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= text.size()) return {k, 0, false};
    const unsigned char b = byte(at + k);
    if (b < lo || b > hi) return {k, 0, false};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {need + 1, cp, true};
}

// Whether every sequence of `text` is well formed, so that reading it replaces nothing.
constexpr bool isWellFormedUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = utf8StepAt(text, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

}  // namespace qarvo
