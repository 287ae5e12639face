/*
 * Walks the bytes step by step with utf8StepAt. Each valid sequence is copied and each invalid
 * step gives one replacement, producing either UTF-8 text or code points.
 */
#include "text/utf8_lossy.h"

namespace qarvo {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string utf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    Utf8Step step = utf8StepAt(bytes, at);
    if (step.valid) {
      out.append(bytes.substr(at, step.length));
    } else {
      out.append(kReplacement);
    }
    // Advances by the step's length whether or not the step is valid, so each ill-formed run
    // yields exactly one replacement.
    at += step.length;
  }
  return out;
}

std::u32string utf8CodePoints(std::string_view text) {
  std::u32string out;
  for (size_t at = 0; at < text.size();) {
    const Utf8Step step = utf8StepAt(text, at);
    out.push_back(step.valid ? step.codePoint : U'\uFFFD');
    at += step.length;
  }
  return out;
}

}  // namespace qarvo
