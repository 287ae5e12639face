/*
 * Implements SipHash with 128-bit output and compile-time round counts, instantiated for 1-3 and
 * 2-4. The message is absorbed as little-endian 64-bit words, then a final word holding the length
 * and trailing bytes; two finalisation passes give the two output words.
 */
#include "assets/siphash.h"

#include <bit>

namespace qarvo {

namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  template <int Rounds>
  void rounds() {
    for (int i = 0; i < Rounds; ++i) round();
  }

  template <int Rounds>
  void compress(std::uint64_t word) {
    v3 ^= word;
    rounds<Rounds>();
    v0 ^= word;
  }
};

}  // namespace

template <int C, int D>
SipHash128 sipHash128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> m) {
  // The 0xee in v1 is the 128-bit variant's tweak, which makes its output differ from 64-bit
  // SipHash.
  State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull ^ 0xee, k0 ^ 0x6c7967656e657261ull,
          k1 ^ 0x7465646279746573ull};
  size_t whole = m.size() / 8 * 8;
  for (size_t at = 0; at < whole; at += 8) {
    std::uint64_t word = 0;
    // Bytes are read from the highest index down, so the first byte lands in the low bits and the
    // word is little-endian on any host.
    for (int i = 7; i >= 0; --i) word = (word << 8) | m[at + i];
    s.compress<C>(word);
  }
  // Only the low 8 bits of the length survive in the top byte; the up to 7 remaining bytes fill
  // the lower ones.
  std::uint64_t last = std::uint64_t(m.size()) << 56;
  for (size_t i = whole; i < m.size(); ++i) last |= std::uint64_t(m[i]) << (8 * (i - whole));
  s.compress<C>(last);
  s.v2 ^= 0xee;
  s.rounds<D>();
  SipHash128 out;
  out.h1 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  s.rounds<D>();
  out.h2 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return out;
}

template SipHash128 sipHash128<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template SipHash128 sipHash128<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);

}  // namespace qarvo
