// Strings across the module boundary: JS strings arrive as UTF-16 code units and leave the same
// way, unpaired surrogates included.
#pragma once

#include <emscripten/val.h>

#include <string>

#include "engine/utf.h"

namespace qarvo {

inline std::u32string fromJs(const std::u16string& text) { return fromUtf16(text); }

// The fast road decodes with the runtime's UTF-16 decoder, which would turn an unpaired surrogate
// into U+FFFD; such text is built from its code units instead.
inline emscripten::val toJs(std::u32string_view text) {
  const std::u16string units = toUtf16(text);
  bool lone = false;
  for (size_t i = 0; i < units.size() && !lone; ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      lone = true;
    }
  }
  if (!lone) return emscripten::val(units);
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

[[noreturn]] inline void throwJsError(const char* message) {
  emscripten::val::global("Error").new_(std::string(message)).throw_();
}

}  // namespace qarvo
