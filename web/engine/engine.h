// The engine's public surface: the ordered converter registry, conversion by converter id, the
// output font of each converter and the segment-aware KarenKBC conversion. Text is handled as
// whole code points (UTF-32); utf.h converts at the edges.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace qarvo {

using Convert = Result<std::u32string> (*)(std::u32string_view text);

struct ConverterEntry {
  std::string_view id;
  std::string_view name;
  Convert convert;
};

// The failure of an id that no registry entry has; there is no fallback converter.
Failure unknownConverter(std::string_view id);

// The 14 converters in the order the page lists them; the first is the default.
std::span<const ConverterEntry> converterRegistry();

// Fails for an unknown id, and for a text a row's pattern backtracks too much on (rules.h).
Result<std::u32string> convertText(std::u32string_view text, std::string_view id);
Result<std::string> convertTextUtf8(std::string_view text, std::string_view id);

// "Velmarith 1.2" for kp1, zawgyi, wininnwa and wwinburmese; "KarenKBC Unicode" for any other id.
std::string_view outputFontFor(std::string_view id);

// One converted text per segment, in order; the joined result equals the conversion of the joined
// segments.
std::vector<std::u32string> convertKarenKbcSegments(std::span<const std::u32string> segments);

}  // namespace qarvo
