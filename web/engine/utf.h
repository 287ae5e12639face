// Conversions between UTF-8, UTF-16 and the engine's code-point strings.
#pragma once

#include <string>
#include <string_view>

namespace qarvo {

// Malformed UTF-8 becomes U+FFFD per maximal bad subpart; callers that must refuse bad input
// (text files) validate first with isValidUtf8.
std::u32string fromUtf8(std::string_view text);
std::string toUtf8(std::u32string_view text);
bool isValidUtf8(std::string_view text);

// Unpaired surrogates pass through as themselves so that no text is lost on the way back.
std::u32string fromUtf16(std::u16string_view text);
std::u16string toUtf16(std::u32string_view text);

}  // namespace qarvo
