// The execution layer: a backtracking matcher over a compiled Program, with an explicit stack so
// that long repetitions never deepen the call stack. Scratch space is owned by the caller and
// reused from match to match. Each attempt has a step budget, so that a pattern that backtracks
// exponentially ends with an error instead of running for hours.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/pattern_program.h"

namespace qarvo {

enum class FrameKind : uint8_t { Branch, Restore, Repeat };

// A choice point: where to go on when everything after it fails.
struct BranchFrame {
  int32_t pc, pos;
};
// An undo record: the value a capture slot had before the matcher set it.
struct RestoreFrame {
  int32_t slot, value;
};
// A greedy repetition that can still give back: it matched `count` items of `width` characters
// from `pos` and may give back down to `min`; the match goes on at `pc`.
struct RepeatFrame {
  int32_t pc, pos, count, min, width;
};

// A frame is read only through the accessor named by its `kind`, which checks the kind first.
struct MatchFrame {
  FrameKind kind;

  explicit MatchFrame(BranchFrame frame) : kind(FrameKind::Branch), branch_(frame) {}
  explicit MatchFrame(RestoreFrame frame) : kind(FrameKind::Restore), restore_(frame) {}
  explicit MatchFrame(RepeatFrame frame) : kind(FrameKind::Repeat), repeat_(frame) {}

  BranchFrame& branch() { return checked(FrameKind::Branch, branch_); }
  RestoreFrame& restore() { return checked(FrameKind::Restore, restore_); }
  RepeatFrame& repeat() { return checked(FrameKind::Repeat, repeat_); }

 private:
  template <class T>
  T& checked([[maybe_unused]] FrameKind expected, T& frame) {
    return (assert(kind == expected), frame);
  }

  union {
    BranchFrame branch_;
    RestoreFrame restore_;
    RepeatFrame repeat_;
  };
};

struct MatchScratch {
  std::vector<int32_t> caps;  // after a match: start and end of the match, then of each group
  std::vector<MatchFrame> stack;
  int64_t steps = 0;  // what the last attempt spent of its budget
  // Set when the last attempt ran out of its budget: the pattern backtracks too much on this
  // text. Where that attempt started, and the budget it had.
  bool exhausted = false;
  size_t exhaustedAt = 0;
  int64_t budget = 0;
};

// The budget of one attempt at position pos of a text of n characters: a step is one choice
// taken back, one character a repetition took or one lookaround entered, and between two steps
// the matcher runs through at most the program once. Work linear in the rest of the text always
// fits; the rule tables stay far below it on any text.
constexpr int64_t kMatchStepBase = int64_t{1} << 16;
constexpr int64_t kMatchStepsPerCharacter = 64;
constexpr int64_t matchStepBudget(size_t pos, size_t n) {
  return kMatchStepBase + kMatchStepsPerCharacter * static_cast<int64_t>(n - pos);
}

constexpr size_t kNoMatch = static_cast<size_t>(-1);

// Tries the pattern at exactly `pos`; false with s.exhausted set when the attempt runs out of its
// budget.
bool matchAt(const Program& p, std::u32string_view text, size_t pos, MatchScratch& s);

// The start of the first match at or after `from`, or kNoMatch; the match is in s.caps. An attempt
// out of its budget stops the search: kNoMatch with s.exhausted set.
size_t search(const Program& p, std::u32string_view text, size_t from, MatchScratch& s);

}  // namespace qarvo
