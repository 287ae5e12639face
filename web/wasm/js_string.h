// Strings across the module boundary: JS strings arrive as UTF-16 code units and leave the same
// way, unpaired surrogates included. Out they go through the runtime's own UTF-16 decoder, far
// faster than building the string from code units.
#pragma once

#include <emscripten/val.h>

#include <string>
#include <string_view>

#include "engine/utf.h"

namespace qarvo {

inline std::u32string fromJs(const std::u16string& text) { return fromUtf16(text); }

inline bool hasSurrogate(std::u32string_view text) {
  for (const char32_t c : text) {
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

// The runtime's UTF-16 decoder would turn an unpaired surrogate into U+FFFD; text that holds a
// surrogate code point is built from its code units instead.
inline emscripten::val toJs(std::u32string_view text) {
  const std::u16string units = toUtf16(text);
  if (!hasSurrogate(text)) {
    // ignoreBOM keeps a leading U+FEFF as text instead of dropping it as a byte-order mark.
    static const emscripten::val kDecoder = [] {
      emscripten::val options = emscripten::val::object();
      options.set("ignoreBOM", true);
      return emscripten::val::global("TextDecoder").new_(std::string("utf-16le"), options);
    }();
    return kDecoder.call<emscripten::val>(
        "decode", emscripten::val(emscripten::typed_memory_view(
                      units.size() * 2, reinterpret_cast<const unsigned char*>(units.data()))));
  }
  const emscripten::val fromCharCode = emscripten::val::global("String")["fromCharCode"];
  emscripten::val parts = emscripten::val::array();
  constexpr size_t kChunk = 8192;
  for (size_t i = 0; i < units.size(); i += kChunk) {
    const size_t n = std::min(kChunk, units.size() - i);
    const auto* data = reinterpret_cast<const uint16_t*>(units.data()) + i;
    const auto view = emscripten::typed_memory_view(n, data);
    parts.call<void>("push", fromCharCode.call<emscripten::val>("apply", emscripten::val::null(),
                                                                emscripten::val(view)));
  }
  return parts.call<emscripten::val>("join", std::string());
}

// A failure leaves a module as a returned Error, which the module's script throws
// (failures_thrown.js): a JavaScript exception thrown from inside the module would have to unwind
// its frames, and WebKit's engine sends such an exception into the C++ runtime's terminate
// handler, where the abort that follows is caught again and again until the stack runs out.
inline emscripten::val jsError(const std::string& message) {
  return emscripten::val::global("Error").new_(message);
}

}  // namespace qarvo
