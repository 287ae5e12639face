// Character sets of the pattern language and their compiled bitmap form.
#include "engine/char_set.h"

#include <algorithm>

namespace qarvo {

CharSet charSetOf(char32_t c) {
  CharSet s;
  s.ranges.push_back({c, c});
  return s;
}

CharSet anyButLineTerminators() {
  CharSet s;
  s.negated = true;
  addRange(s, 0x0A, 0x0A);
  addRange(s, 0x0D, 0x0D);
  addRange(s, 0x2028, 0x2029);
  return s;
}

void addRange(CharSet& set, char32_t lo, char32_t hi) {
  auto& r = set.ranges;
  r.push_back({lo, hi});
  std::sort(r.begin(), r.end());
  std::vector<std::pair<char32_t, char32_t>> merged;
  for (const auto& [a, b] : r) {
    // Ranges that overlap or touch are joined: {1,3} then {4,6} becomes {1,6}, since 4 <= 3 + 1.
    if (!merged.empty() && a <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, b);
    } else {
      merged.push_back({a, b});
    }
  }
  r = std::move(merged);
}

bool contains(const CharSet& set, char32_t c) {
  // upper_bound with the largest possible end finds the first range starting after c, so only the
  // range before it can hold c; the negated flag then inverts the answer.
  auto it = std::upper_bound(set.ranges.begin(), set.ranges.end(), std::pair{c, char32_t(-1)});
  const bool in = it != set.ranges.begin() && std::prev(it)->second >= c;
  return in != set.negated;
}

bool enumerate(const CharSet& set, size_t limit, std::u32string& out) {
  out.clear();
  if (set.negated) return false;
  for (const auto& [a, b] : set.ranges) {
    // Compared as remaining room rather than a sum, so a full list is never overrun.
    if (b - a + 1 > limit - out.size()) return false;
    for (char32_t c = a; c <= b; ++c) out.push_back(c);
  }
  return true;
}

CharSet unite(const CharSet& a, const CharSet& b) {
  CharSet s = a;
  for (const auto& [lo, hi] : b.ranges) addRange(s, lo, hi);
  return s;
}

CharTest compileCharTest(const CharSet& set) {
  CharTest t;
  t.outside = set.negated;
  t.flip = set.negated;
  // An empty set keeps size 0, so every character answers `outside`: none for a plain set, all for
  // a negated one.
  if (set.ranges.empty()) return t;
  t.lo = set.ranges.front().first;
  const char32_t hi = set.ranges.back().second;
  // The bitmap spans from the first range's start to the last range's end, gaps as zero bits:
  // {0x41-0x43, 0x61} gives size 33, one word.
  t.size = static_cast<uint32_t>(hi - t.lo + 1);
  t.bits.assign((t.size + 63) / 64, 0);
  for (const auto& [a, b] : set.ranges) {
    for (char32_t c = a; c <= b; ++c) {
      const uint32_t i = c - t.lo;
      t.bits[i >> 6] |= uint64_t{1} << (i & 63);
    }
  }
  return t;
}

}  // namespace qarvo
