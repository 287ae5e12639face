// The scan loops compare sixteen characters per step in vector registers (SSE2 or, where the
// processor has it, AVX2 natively; SIMD128 in WebAssembly) and fall back to one character at a
// time only around a hit and at the end. A range test c - lo <= span is done as a signed
// comparison of biased values, which SSE2 has.
#include "engine/char_scan.h"

#include <cstring>

namespace qarvo {
namespace {

#define QARVO_INLINE inline __attribute__((always_inline))

using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));

constexpr uint32_t kBias = 0x80000000u;
constexpr size_t kStep = 16;

// Vectors are passed by reference: these helpers are inlined, and by value a 32-byte vector
// would have a different calling convention with and without AVX.
template <typename U>
QARVO_INLINE void load(U& v, const char32_t* p) {
  std::memcpy(&v, p, sizeof v);
}

template <typename I>
QARVO_INLINE bool anyLane(const I& m) {
  uint64_t w[sizeof(I) / 8];
  std::memcpy(w, &m, sizeof w);
  uint64_t any = 0;
  for (const uint64_t x : w) any |= x;
  return any != 0;
}

QARVO_INLINE bool member(const ScanSet& set, int ranges, uint32_t c) {
  for (int k = 0; k < ranges; ++k) {
    if (c - set.lo[k] <= set.span[k]) return true;
  }
  return false;
}

// U and I are vectors of unsigned and signed 32-bit lanes; kStep characters per step. Sets of
// single characters take one equality per character and vector.
template <typename U, typename I, int R, bool singles>
QARVO_INLINE size_t scanWith(const ScanSet& set, const char32_t* t, size_t i, size_t n) {
  constexpr size_t kLanes = sizeof(U) / 4;
  U lo[R];
  I span[R];
  for (int k = 0; k < R; ++k) {
    lo[k] = U{} + (singles ? set.lo[k] : set.lo[k] ^ kBias);
    span[k] = I{} + static_cast<int32_t>(set.span[k] ^ kBias);
  }
  constexpr size_t kVectors = kStep / kLanes;
  for (; i + kStep <= n; i += kStep) {
    I m[kVectors];
    I any{};
    for (size_t j = 0; j < kVectors; ++j) {
      U v;
      load(v, t + i + j * kLanes);
      m[j] = I{};
      for (int k = 0; k < R; ++k) {
        if constexpr (singles) {
          m[j] |= v == lo[k];
        } else {
          m[j] |= reinterpret_cast<I>(v - lo[k]) <= span[k];
        }
      }
      any |= m[j];
    }
    if (!anyLane(any)) continue;
    // The hit is located from the lane masks, not by testing the characters again.
    for (size_t j = 0; j < kVectors; ++j) {
      int32_t lane[kLanes];
      std::memcpy(lane, &m[j], sizeof lane);
      for (size_t l = 0; l < kLanes; ++l) {
        if (lane[l] != 0) return i + j * kLanes + l;
      }
    }
  }
  for (; i < n; ++i) {
    if (member(set, R, static_cast<uint32_t>(t[i]))) return i;
  }
  return n;
}

template <typename U, typename I>
QARVO_INLINE size_t dispatch(const ScanSet& set, const char32_t* t, size_t from, size_t n) {
  if (set.singles) {
    switch (set.count) {
      case 1:
        return scanWith<U, I, 1, true>(set, t, from, n);
      case 2:
        return scanWith<U, I, 2, true>(set, t, from, n);
      case 3:
        return scanWith<U, I, 3, true>(set, t, from, n);
      default:
        return scanWith<U, I, 4, true>(set, t, from, n);
    }
  }
  switch (set.count) {
    case 1:
      return scanWith<U, I, 1, false>(set, t, from, n);
    case 2:
      return scanWith<U, I, 2, false>(set, t, from, n);
    case 3:
      return scanWith<U, I, 3, false>(set, t, from, n);
    default:
      return scanWith<U, I, 4, false>(set, t, from, n);
  }
}

size_t scan128(const ScanSet& set, const char32_t* t, size_t from, size_t n) {
  return dispatch<U32x4, I32x4>(set, t, from, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
using U32x8 = uint32_t __attribute__((vector_size(32)));
using I32x8 = int32_t __attribute__((vector_size(32)));

__attribute__((target("avx2"))) size_t scan256(const ScanSet& set, const char32_t* t, size_t from,
                                               size_t n) {
  return dispatch<U32x8, I32x8>(set, t, from, n);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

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
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHasAvx2) return scan256(set, text, from, n);
#endif
  return scan128(set, text, from, n);
}

}  // namespace qarvo
