#include "text/utf8_lossy.h"

namespace qarvo {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes of a well-formed sequence start at `at`, or how many to replace (at least 1).
struct Step {
  size_t length;
  bool valid;
};

Step stepAt(std::string_view s, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return {1, true};
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {1, false};
  }
  for (size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) return {k, false};
    unsigned char b = byte(at + k);
    unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
    if (b < low || b > high) return {k, false};
  }
  return {need + 1, true};
}

}  // namespace

std::string utf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    Step step = stepAt(bytes, at);
    if (step.valid) {
      out.append(bytes.substr(at, step.length));
    } else {
      out.append(kReplacement);
    }
    at += step.length;
  }
  return out;
}

bool isWellFormedUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    Step step = stepAt(bytes, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

std::u32string utf8CodePoints(std::string_view text) {
  std::u32string out;
  for (size_t at = 0; at < text.size();) {
    Step step = stepAt(text, at);
    if (!step.valid) {
      out.push_back(U'\uFFFD');
      at += step.length;
      continue;
    }
    auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(text[at + i])); };
    char32_t c = step.length == 1   ? b(0)
                 : step.length == 2 ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F)
                 : step.length == 3 ? ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)
                                    : ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) |
                                          ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    out.push_back(c);
    at += step.length;
  }
  return out;
}

}  // namespace qarvo
