// The scan loops compare sixteen characters per step in vector registers (SSE2 natively, SIMD128
// in WebAssembly) and fall back to one character at a time only around a hit and at the end.
// A range test c - lo <= span is done as a signed comparison of biased values, which SSE2 has.
#include "engine/char_scan.h"

#include <cstring>

namespace qarvo {
namespace {

using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));

constexpr uint32_t kBias = 0x80000000u;
constexpr size_t kStep = 16;

inline U32x4 load(const char32_t* p) {
  U32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline bool anyLane(I32x4 m) {
  uint64_t w[2];
  std::memcpy(w, &m, sizeof w);
  return (w[0] | w[1]) != 0;
}

inline bool member(const ScanSet& set, int ranges, uint32_t c) {
  for (int k = 0; k < ranges; ++k) {
    if (c - set.lo[k] <= set.span[k]) return true;
  }
  return false;
}

// Sets of single characters: one equality per character and vector.
template <int R>
size_t scanSingles(const ScanSet& set, const char32_t* t, size_t i, size_t n) {
  U32x4 c[R];
  for (int k = 0; k < R; ++k) c[k] = U32x4{} + set.lo[k];
  for (; i + kStep <= n; i += kStep) {
    const U32x4 a = load(t + i), b = load(t + i + 4), d = load(t + i + 8), e = load(t + i + 12);
    I32x4 m{};
    for (int k = 0; k < R; ++k) m |= (a == c[k]) | (b == c[k]) | (d == c[k]) | (e == c[k]);
    if (anyLane(m)) break;
  }
  for (; i < n; ++i) {
    if (member(set, R, static_cast<uint32_t>(t[i]))) return i;
  }
  return n;
}

template <int R>
size_t scanRanges(const ScanSet& set, const char32_t* t, size_t i, size_t n) {
  U32x4 lo[R];
  I32x4 span[R];
  for (int k = 0; k < R; ++k) {
    lo[k] = U32x4{} + (set.lo[k] ^ kBias);
    span[k] = I32x4{} + static_cast<int32_t>(set.span[k] ^ kBias);
  }
  auto in = [&](U32x4 v, int k) { return reinterpret_cast<I32x4>(v - lo[k]) <= span[k]; };
  for (; i + kStep <= n; i += kStep) {
    const U32x4 a = load(t + i), b = load(t + i + 4), d = load(t + i + 8), e = load(t + i + 12);
    I32x4 m{};
    for (int k = 0; k < R; ++k) m |= in(a, k) | in(b, k) | in(d, k) | in(e, k);
    if (anyLane(m)) break;
  }
  for (; i < n; ++i) {
    if (member(set, R, static_cast<uint32_t>(t[i]))) return i;
  }
  return n;
}

}  // namespace

ScanSet compileScanSet(const CharSet& set) {
  ScanSet s;
  if (set.negated || set.ranges.empty() || set.ranges.size() > kScanRanges) return s;
  s.singles = true;
  for (const auto& [a, b] : set.ranges) {
    s.lo[s.count] = static_cast<uint32_t>(a);
    s.span[s.count] = static_cast<uint32_t>(b - a);
    s.singles = s.singles && a == b;
    ++s.count;
  }
  return s;
}

size_t scanFor(const ScanSet& set, const char32_t* text, size_t from, size_t n) {
  if (from >= n) return n;
  if (set.singles) {
    switch (set.count) {
      case 1:
        return scanSingles<1>(set, text, from, n);
      case 2:
        return scanSingles<2>(set, text, from, n);
      case 3:
        return scanSingles<3>(set, text, from, n);
      default:
        return scanSingles<4>(set, text, from, n);
    }
  }
  switch (set.count) {
    case 1:
      return scanRanges<1>(set, text, from, n);
    case 2:
      return scanRanges<2>(set, text, from, n);
    case 3:
      return scanRanges<3>(set, text, from, n);
    default:
      return scanRanges<4>(set, text, from, n);
  }
}

}  // namespace qarvo
