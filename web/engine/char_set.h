// CharSet: the set of characters one class, escape or `.` of a pattern matches, kept as sorted
// disjoint ranges, plus the bitmap form the matcher tests characters against.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarvo {

struct CharSet {
  std::vector<std::pair<char32_t, char32_t>> ranges{};  // inclusive, sorted, disjoint, not adjacent
  bool negated = false;
};

CharSet charSetOf(char32_t c);
CharSet anyButLineTerminators();
void addRange(CharSet& set, char32_t lo, char32_t hi);  // keeps the ranges normalised
bool contains(const CharSet& set, char32_t c);
// The members as a plain list, when the set is not negated and has at most `limit` members.
bool enumerate(const CharSet& set, size_t limit, std::u32string& out);
CharSet unite(const CharSet& a, const CharSet& b);  // both sets not negated

// A set compiled for membership tests: a bitmap over [lo, lo + bits) and the answer for every
// character outside it.
struct CharTest {
  char32_t lo = 0;
  uint32_t size = 0;
  bool outside = false;  // membership of characters outside the bitmap
  bool flip = false;     // membership inside the bitmap is bit != flip
  std::vector<uint64_t> bits;
};

CharTest compileCharTest(const CharSet& set);

inline bool test(const CharTest& t, char32_t c) {
  const uint32_t i = static_cast<uint32_t>(c - t.lo);
  if (i >= t.size) return t.outside;
  return (((t.bits[i >> 6] >> (i & 63)) & 1) != 0) != t.flip;
}

}  // namespace qarvo
