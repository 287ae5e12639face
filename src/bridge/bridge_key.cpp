/*
 * Turns 16 bytes from the system's random source into the run's key of 20 characters, five digits
 * for each 32-bit word.
 */
#include "bridge/bridge_key.h"

#include <sys/random.h>

#include <stdexcept>

#include "bridge/bridge_messages.h"

namespace qarvo {

namespace {
constexpr char kZ85[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85Key(const std::array<std::uint8_t, 16>& bytes) {
  std::string out;
  out.reserve(20);
  for (size_t w = 0; w < 4; ++w) {
    std::uint32_t v = 0;
    // Packs four bytes with the first one most significant, so bytes 00 00 01 00 give v = 256.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | bytes[w * 4 + i];
    char digits[5];
    // Each % 85 yields the lowest remaining digit, so the digits are filled from the end; since
    // 85^5 is above 2^32, five digits always hold a whole word.
    for (int d = 4; d >= 0; --d) {
      digits[d] = kZ85[v % 85];
      v /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

std::string makeBridgeKey() {
  std::array<std::uint8_t, 16> bytes{};
  size_t filled = 0;
  // getrandom may return fewer bytes than asked, so it is called again for the rest; a failure
  // throws instead of returning a key from fewer random bytes.
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) throw std::runtime_error(kRandomSourceFailed);
    filled += static_cast<size_t>(n);
  }
  return z85Key(bytes);
}

}  // namespace qarvo
