// SHA-256 (FIPS 180-4) of a byte string, and the policy source expression made from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qarvo::tools {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

std::string base64(std::string_view bytes);

// "'sha256-" + base64 of the digest + "'": 53 characters.
std::string sha256Source(std::string_view bytes);

}  // namespace qarvo::tools
