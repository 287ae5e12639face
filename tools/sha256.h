// The digest of a page script as a content security policy source expression. The hashing and the
// encoding are nettle's; this file only puts them together in the policy's notation.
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
