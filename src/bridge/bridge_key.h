// The bridge key: 20 characters made once per run from 16 random bytes, which every request of the
// page must carry. The bridge script is the only place the page learns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qarvo {

// 16 bytes as four big-endian 32-bit words, each written as five base-85 digits (Z85 alphabet).
std::string z85Key(const std::array<std::uint8_t, 16>& bytes);

// Draws the bytes from the system's random source.
std::string makeBridgeKey();

}  // namespace qarvo
