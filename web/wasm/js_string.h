// Strings across the module boundary: JS strings arrive as UTF-16 code units and leave the same
// way, unpaired surrogates included.
#pragma once

#include <emscripten/val.h>

#include <string>
#include <string_view>

#include "engine/utf.h"

namespace qarvo {

inline std::u32string fromJs(const std::u16string& text) { return fromUtf16(text); }

// Texts cross through the runtime's own encoder (in, as UTF-8, when long) and decoder (out, as
// UTF-16), which are far faster than passing code units one by one. Neither carries an unpaired
// surrogate, so a text that holds one takes the code-unit road.
constexpr size_t kEncoderMinLength = 256;

inline bool hasSurrogate(std::u32string_view text) {
  for (const char32_t c : text) {
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

inline std::u32string fromJs(const emscripten::val& text) {
  if (text.typeOf().as<std::string>() != "string") {
    emscripten::val::global("TypeError").new_(std::string("a text must be a string")).throw_();
  }
  static const emscripten::val encoder = emscripten::val::global("TextEncoder").new_();
  static const bool canCheck =
      emscripten::val::global("String")["prototype"]["isWellFormed"].typeOf().as<std::string>() ==
      "function";
  const size_t units = text["length"].as<size_t>();
  if (units < kEncoderMinLength || !canCheck || !text.call<bool>("isWellFormed")) {
    return fromUtf16(text.as<std::u16string>());
  }
  std::string bytes(units * 3, '\0');
  const emscripten::val written = encoder.call<emscripten::val>(
      "encodeInto", text,
      emscripten::val(emscripten::typed_memory_view(
          bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()))))["written"];
  bytes.resize(written.as<size_t>());
  return fromUtf8(bytes);
}

// The runtime's UTF-16 decoder would turn an unpaired surrogate into U+FFFD; text that holds a
// surrogate code point is built from its code units instead.
inline emscripten::val toJs(std::u32string_view text) {
  const std::u16string units = toUtf16(text);
  if (!hasSurrogate(text)) {
    // ignoreBOM keeps a leading U+FEFF as text instead of dropping it as a byte-order mark.
    static const emscripten::val decoder = [] {
      emscripten::val options = emscripten::val::object();
      options.set("ignoreBOM", true);
      return emscripten::val::global("TextDecoder").new_(std::string("utf-16le"), options);
    }();
    return decoder.call<emscripten::val>(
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

[[noreturn]] inline void throwJsError(const char* message) {
  emscripten::val::global("Error").new_(std::string(message)).throw_();
}

}  // namespace qarvo
