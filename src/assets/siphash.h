// SipHash in its 128-bit form, with the rounds as parameters: the asset table uses one compression
// and three finalisation rounds; the reference vectors are for two and four.
#pragma once

#include <cstdint>
#include <span>

namespace qarvo {

struct SipHash128 {
  std::uint64_t h1 = 0;  // the first output word
  std::uint64_t h2 = 0;  // the second
};

template <int CompressionRounds, int FinalRounds>
SipHash128 sipHash128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);

inline SipHash128 sipHash13(std::uint64_t k0, std::uint64_t k1,
                            std::span<const std::uint8_t> message) {
  return sipHash128<1, 3>(k0, k1, message);
}

}  // namespace qarvo
