// The scan loops compare eight characters per step in vector registers (SSE2 natively, SIMD128
// in WebAssembly) and fall back to one character at a time only around a hit and at the end.
#include "engine/char_scan.h"

#include <cstring>

namespace qarvo {
namespace {

using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));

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

template <int R>
size_t scanRanges(const ScanSet& set, const char32_t* t, size_t i, size_t n) {
  U32x4 lo[R], span[R];
  for (int k = 0; k < R; ++k) {
    lo[k] = U32x4{} + set.lo[k];
    span[k] = U32x4{} + set.span[k];
  }
  for (; i + 8 <= n; i += 8) {
    const U32x4 a = load(t + i), b = load(t + i + 4);
    I32x4 m{};
    for (int k = 0; k < R; ++k) m |= ((a - lo[k]) <= span[k]) | ((b - lo[k]) <= span[k]);
    if (anyLane(m)) break;
  }
  for (; i < n; ++i) {
    const uint32_t c = static_cast<uint32_t>(t[i]);
    for (int k = 0; k < R; ++k) {
      if (c - set.lo[k] <= set.span[k]) return i;
    }
  }
  return n;
}

}  // namespace

ScanSet compileScanSet(const CharSet& set) {
  ScanSet s;
  if (set.negated || set.ranges.empty() || set.ranges.size() > kScanRanges) return s;
  for (const auto& [a, b] : set.ranges) {
    s.lo[s.count] = static_cast<uint32_t>(a);
    s.span[s.count] = static_cast<uint32_t>(b - a);
    ++s.count;
  }
  return s;
}

size_t scanFor(const ScanSet& set, const char32_t* text, size_t from, size_t n) {
  if (from >= n) return n;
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
