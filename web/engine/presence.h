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

}  // namespace qarvo
