// Reading bytes as UTF-8 the forgiving way: each maximal ill-formed subsequence becomes one U+FFFD,
// as browsers decode.
#pragma once

#include <string>
#include <string_view>

#include "engine/utf8_step.h"

namespace qarvo {

std::string utf8Lossy(std::string_view bytes);

// isWellFormedUtf8 (whether utf8Lossy would leave the bytes as they are) comes with the shared
// reading step.

// The code points of well-formed UTF-8 (as utf8Lossy's output always is).
std::u32string utf8CodePoints(std::string_view text);

}  // namespace qarvo
