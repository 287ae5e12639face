// The bound on what a conversion may write, and the message that stops it there. It lives with
// the XML writer, the lowest layer that enforces it (where a part grows most); the package
// conversions check the sum of their parts against the same bound.
#pragma once

#include <cstdint>
#include <string>

namespace qarvo {

// The most a converted package may hold: every converted run gains its run fonts, so a part of
// many tiny runs can grow tenfold; past this the conversion stops with the expansion message
// instead of running out of memory long after.
inline constexpr std::uint64_t kMaxConvertedBytes = 256ull * 1024 * 1024;

// The refusal of a package whose converted parts would grow past kMaxConvertedBytes.
std::string tooLargeConvertedMessage();

}  // namespace qarvo
