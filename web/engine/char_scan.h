// ScanSet: a character set in the form the search loops look for it with, a few ranges tested
// against several characters at a time, so that a row whose needed characters are rare in the
// text passes over it at close to memory speed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/char_set.h"

namespace qarvo {

constexpr int kScanRanges = 4;

struct ScanSet {
  int count = 0;         // ranges in use; 0 when the set cannot be searched this way
  bool singles = false;  // every range is one character
  std::array<uint32_t, kScanRanges> lo{};
  std::array<uint32_t, kScanRanges> span{};  // c is a member when c - lo[k] <= span[k]
};

// Usable (count > 0) when the set is not negated and has 1 to kScanRanges ranges.
ScanSet compileScanSet(const CharSet& set);

// The first position in [from, n) whose character is in the set, or n (also when from >= n).
size_t scanFor(const ScanSet& set, const char32_t* text, size_t from, size_t n);

}  // namespace qarvo
