// The execution layer: a backtracking matcher over a compiled Program, with an explicit stack so
// that long repetitions never deepen the call stack. Scratch space is owned by the caller and
// reused from match to match.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/pattern_program.h"

namespace qarvo {

struct MatchFrame {
  uint8_t kind;
  int32_t pc, pos, a, b, c;
};

struct MatchScratch {
  std::vector<int32_t> caps;  // after a match: start and end of the match, then of each group
  std::vector<MatchFrame> stack;
};

constexpr size_t kNoMatch = static_cast<size_t>(-1);

// Tries the pattern at exactly `pos`.
bool matchAt(const Program& p, std::u32string_view text, size_t pos, MatchScratch& s);

// The start of the first match at or after `from`, or kNoMatch; the match is in s.caps.
size_t search(const Program& p, std::u32string_view text, size_t from, MatchScratch& s);

}  // namespace qarvo
