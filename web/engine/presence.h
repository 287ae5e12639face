// Character presence counts: how many characters of the current text fall in each of a fixed
// number of buckets. A rule whose every match needs one of a few characters is skipped when all
// their buckets are empty; a shared bucket can only make a rule run in vain, never skip a match.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

constexpr int kPresenceBits = 12;

inline uint32_t presenceBucket(char32_t c) {
  return (static_cast<uint32_t>(c) * 2654435761u) >> (32 - kPresenceBits);
}

// Buckets of which at least one must be occupied; empty means "no condition".
struct PresenceNeed {
  std::vector<uint16_t> buckets;
  // The same buckets folded into 64 wide ones (presenceMaskOf).
  uint64_t mask = 0;
};

PresenceNeed presenceNeedOf(std::u32string_view chars);

struct Presence {
  std::array<uint32_t, 1u << kPresenceBits> count{};

  void add(std::u32string_view text) {
    for (char32_t c : text) ++count[presenceBucket(c)];
  }
  void remove(std::u32string_view text) {
    for (char32_t c : text) --count[presenceBucket(c)];
  }
  bool satisfies(const PresenceNeed& need) const {
    if (need.buckets.empty()) return true;
    for (uint16_t b : need.buckets) {
      if (count[b] != 0) return true;
    }
    return false;
  }
};

// For texts too short to be worth the counts: which of 64 wider buckets, each the union of 64
// buckets above, hold a character. A need none of whose buckets is occupied has none of its
// wide buckets set unless another character shares one, so a need found absent here is absent:
// a shared wide bucket, like a shared bucket, can only make a rule run in vain.
inline uint64_t presenceMaskBit(uint32_t bucket) {
  return uint64_t{1} << (bucket >> (kPresenceBits - 6));
}

inline uint64_t presenceMaskOf(std::u32string_view text) {
  uint64_t mask = 0;
  for (char32_t c : text) mask |= presenceMaskBit(presenceBucket(c));
  return mask;
}

inline bool maskSatisfies(uint64_t textMask, const PresenceNeed& need) {
  return need.buckets.empty() || (textMask & need.mask) != 0;
}

}  // namespace qarvo
