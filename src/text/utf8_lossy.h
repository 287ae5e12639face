// Reading bytes as UTF-8 the forgiving way: each maximal ill-formed subsequence becomes one U+FFFD,
// as browsers decode.
#pragma once

#include <string>
#include <string_view>

namespace qarvo {

std::string utf8Lossy(std::string_view bytes);

// Whether utf8Lossy would leave `bytes` as they are.
bool isWellFormedUtf8(std::string_view bytes);

// The code points of well-formed UTF-8 (as utf8Lossy's output always is).
std::u32string utf8CodePoints(std::string_view text);

}  // namespace qarvo
