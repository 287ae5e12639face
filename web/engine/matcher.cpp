// Backtracking execution: alternatives left to right, repetitions longest first, captures undone
// on backtracking through an undo log on the same stack. Lookarounds run as nested, atomic
// sub-matches, as in the regular-expression engines the tables were written for.
#include "engine/matcher.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>

#include "engine/rules.h"

namespace qarvo {
namespace {

static_assert(sizeof(MatchFrame) == 24, "frames are pushed and popped at every choice point");

MatchFrame branchFrame(int32_t pc, int32_t pos) { return MatchFrame(BranchFrame{pc, pos}); }
MatchFrame restoreFrame(int32_t slot, int32_t value) {
  return MatchFrame(RestoreFrame{slot, value});
}
MatchFrame repeatFrame(int32_t pc, int32_t pos, int32_t count, int32_t min, int32_t width) {
  return MatchFrame(RepeatFrame{pc, pos, count, min, width});
}

// A lookaround saves every capture slot here; a program never has more than kMaxCaptureSlots.
using SavedCaptures = std::array<int32_t, kMaxCaptureSlots>;
static_assert(std::tuple_size_v<SavedCaptures> >= 2 * (kMaxGroups + 1),
              "a lookaround must be able to save the whole match and every group");

class Run {
 public:
  Run(const Program& p, std::u32string_view t, size_t start, MatchScratch& s)
      : p_(p),
        t_(t.data()),
        n_(static_cast<int32_t>(t.size())),
        caps_(s.caps),
        st_(s.stack),
        limit_(matchStepBudget(start, t.size())) {}

  // Runs from pc at pos until Match or LookDone; the end position is then end().
  bool exec(int32_t pc, int32_t pos) {
    const size_t base = st_.size();
    const Inst* code = p_.code.data();
    while (true) {
      const Inst& in = code[pc];
      switch (in.op) {
        case Op::Char:
          if (pos < n_ && t_[pos] == in.literal().c) {
            ++pos;
            ++pc;
            continue;
          }
          break;
        case Op::Set:
          if (pos < n_ && test(p_.sets[in.set().set], t_[pos])) {
            ++pos;
            ++pc;
            continue;
          }
          break;
        case Op::RepeatSet: {
          const RepeatSetOperand& r = in.repeatSet();
          const CharTest& set = p_.sets[r.set];
          const int32_t limit = r.max < 0 ? n_ - pos : std::min(r.max, n_ - pos);
          int32_t k = 0;
          while (k < limit && test(set, t_[pos + k])) ++k;
          steps_ += k;
          if (k < r.min) break;
          if (k > r.min) st_.push_back(repeatFrame(pc + 1, pos, k, r.min, 1));
          pos += k;
          ++pc;
          continue;
        }
        case Op::RepeatRef: {
          const RepeatRefOperand& r = in.repeatRef();
          const int32_t gs = caps_[2 * r.group], ge = caps_[2 * r.group + 1];
          const int32_t len = (gs < 0 || ge < 0) ? 0 : ge - gs;
          if (len == 0) {
            ++pc;
            continue;
          }
          int32_t k = 0;
          while ((r.max < 0 || k < r.max) && pos + (k + 1) * len <= n_ &&
                 std::equal(t_ + gs, t_ + ge, t_ + pos + k * len)) {
            ++k;
          }
          steps_ += int64_t{k} * len;
          if (k < r.min) break;
          if (k > r.min) st_.push_back(repeatFrame(pc + 1, pos, k, r.min, len));
          pos += k * len;
          ++pc;
          continue;
        }
        case Op::Backref: {
          const int32_t gs = caps_[2 * in.backref().group], ge = caps_[2 * in.backref().group + 1];
          if (gs >= 0 && ge >= 0) {
            const int32_t len = ge - gs;
            if (pos + len > n_ || !std::equal(t_ + gs, t_ + ge, t_ + pos)) break;
            pos += len;
          }
          ++pc;
          continue;
        }
        case Op::Start:
          if (pos != 0) break;
          ++pc;
          continue;
        case Op::End:
          if (pos != n_) break;
          ++pc;
          continue;
        case Op::Split:
          st_.push_back(branchFrame(in.split().second, pos));
          pc = in.split().first;
          continue;
        case Op::Jmp:
          pc = in.jump().to;
          continue;
        case Op::Save:
          st_.push_back(restoreFrame(in.save().slot, caps_[in.save().slot]));
          caps_[in.save().slot] = pos;
          ++pc;
          continue;
        case Op::Look:
          if (look(in.look(), pc, pos)) {
            pc = in.look().after;
            continue;
          }
          break;
        case Op::LookDone:
        case Op::Match:
          end_ = pos;
          return true;
      }
      if (!backtrack(base, pc, pos)) return false;
    }
  }

  int32_t end() const { return end_; }
  int64_t steps() const { return steps_; }
  bool exhausted() const { return exhausted_; }
  int64_t limit() const { return limit_; }

 private:
  // Resumes at the most recent choice point of the run whose stack starts at base, undoing the
  // captures set since; false when there is none left.
  bool backtrack(size_t base, int32_t& pc, int32_t& pos) {
    while (st_.size() > base) {
      MatchFrame& f = st_.back();
      switch (f.kind) {
        case FrameKind::Restore:
          caps_[f.restore().slot] = f.restore().value;
          st_.pop_back();
          continue;
        case FrameKind::Branch:
          if (!spend()) return false;
          pc = f.branch().pc;
          pos = f.branch().pos;
          st_.pop_back();
          return true;
        case FrameKind::Repeat: {
          // A repetition gives back one more item.
          if (!spend()) return false;
          RepeatFrame& r = f.repeat();
          --r.count;
          pc = r.pc;
          pos = r.pos + r.count * r.width;
          if (r.count <= r.min) st_.pop_back();
          return true;
        }
      }
    }
    return false;
  }

  // False once the attempt is over its budget, and from then on: no choice is taken back and no
  // lookaround entered after that, so the attempt unwinds at once.
  bool spend() {
    if (++steps_ <= limit_) return true;
    exhausted_ = true;
    return false;
  }

  bool look(const LookOperand& look, int32_t pc, int32_t pos) {
    if (!spend()) return false;
    const size_t slots = caps_.size();
    SavedCaptures saved{};
    std::copy(caps_.begin(), caps_.end(), saved.begin());
    const size_t mark = st_.size();
    bool found;
    if (look.kind == LookKind::NegativeBehind) {
      found = pos >= look.length && exec(pc + 1, pos - look.length);
    } else {
      found = exec(pc + 1, pos);
    }
    // A lookaround is atomic: its own choice points are dropped.
    st_.erase(st_.begin() + static_cast<std::ptrdiff_t>(mark), st_.end());
    if (look.kind != LookKind::Ahead) {
      std::copy(saved.begin(), saved.begin() + slots, caps_.begin());
      return !found;
    }
    if (!found) return false;
    // Groups set inside the lookahead stay set, and are undone if the match backtracks past it.
    for (size_t k = 0; k < slots; ++k) {
      if (caps_[k] != saved[k]) st_.push_back(restoreFrame(static_cast<int32_t>(k), saved[k]));
    }
    return true;
  }

  const Program& p_;
  const char32_t* t_;
  int32_t n_;
  std::vector<int32_t>& caps_;
  std::vector<MatchFrame>& st_;
  int64_t limit_;
  int64_t steps_ = 0;
  int32_t end_ = 0;
  bool exhausted_ = false;
};

}  // namespace

bool matchAt(const Program& p, std::u32string_view text, size_t pos, MatchScratch& s) {
  s.caps.assign(2 * (p.groupCount + 1), -1);
  s.stack.clear();  // an attempt that ran out of budget leaves its frames behind
  Run run(p, text, pos, s);
  const bool found = run.exec(0, static_cast<int32_t>(pos));
  s.steps = run.steps();
  s.exhausted = run.exhausted();
  if (s.exhausted) {
    s.exhaustedAt = pos;
    s.budget = run.limit();
    return false;
  }
  if (!found) return false;
  s.caps[0] = static_cast<int32_t>(pos);
  s.caps[1] = run.end();
  s.stack.clear();
  return true;
}

namespace {

// An attempt that ran out of its budget ends the search as a match would; search then answers
// kNoMatch with s.exhausted set.
bool attempt(const Program& p, std::u32string_view text, size_t pos, MatchScratch& s) {
  return matchAt(p, text, pos, s) || s.exhausted;
}

// A CharTest held in locals, so the scan loops keep it in registers across matcher calls.
struct Tester {
  explicit Tester(const CharTest& t)
      : lo(t.lo), size(t.size), bits(t.bits.data()), outside(t.outside), flip(t.flip) {}
  bool operator()(char32_t c) const {
    const uint32_t i = static_cast<uint32_t>(c - lo);
    if (i >= size) return outside;
    return (((bits[i >> 6] >> (i & 63)) & 1) != 0) != flip;
  }
  char32_t lo;
  uint32_t size;
  const uint64_t* bits;
  bool outside, flip;
};

// Every start from the beginning of an R run up to the rest's character after it reaches the rest
// at that same character, so the earliest such start decides for all of them.
size_t searchLeadingRun(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  const char32_t* t = text.data();
  const size_t n = text.size();
  const Tester run(p.runSet);
  for (size_t at = scanFor(p.restFirst, t, from, n); at < n;
       at = scanFor(p.restFirst, t, at + 1, n)) {
    size_t start = at;
    while (start > from && run(t[start - 1])) --start;
    if (at - start >= static_cast<size_t>(p.runMin) && attempt(p, text, start, s)) return start;
  }
  return kNoMatch;
}

// A start can match only with an anchor character within [start + min, start + max]: starts
// without one are passed over, the others are tried in order.
size_t searchAnchor(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  const char32_t* t = text.data();
  const size_t n = text.size();
  const size_t lo = static_cast<size_t>(p.anchorMin), hi = static_cast<size_t>(p.anchorMax);
  const Tester first(p.first), second(p.second);
  size_t at = 0;  // the first anchor character at or after start + lo, once looked for
  bool found = false;
  for (size_t start = from; start < n;) {
    if (!found || at < start + lo) {
      at = scanFor(p.anchor, t, start + lo, n);
      found = true;
      if (at >= n) return kNoMatch;
    }
    if (at > start + hi) {
      start = at - hi;
      continue;
    }
    if (first(t[start]) && (!p.hasSecond || (start + 1 < n && second(t[start + 1]))) &&
        attempt(p, text, start, s)) {
      return start;
    }
    ++start;
  }
  return kNoMatch;
}

// Starts whose first two characters are possible ones.
size_t searchFirstTwo(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  const char32_t* t = text.data();
  const Tester first(p.first), second(p.second);
  for (size_t i = from; i + 1 < text.size(); ++i) {
    if (first(t[i]) && second(t[i + 1]) && attempt(p, text, i, s)) return i;
  }
  return kNoMatch;
}

// Starts at the one character every match begins with.
size_t searchFirstChar(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  const char32_t* t = text.data();
  const char32_t c = p.firstChar;
  for (size_t i = from; i < text.size(); ++i) {
    if (t[i] == c && attempt(p, text, i, s)) return i;
  }
  return kNoMatch;
}

// Starts at a possible first character.
size_t searchFirstSet(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  const char32_t* t = text.data();
  const Tester first(p.first);
  for (size_t i = from; i < text.size(); ++i) {
    if (first(t[i]) && attempt(p, text, i, s)) return i;
  }
  return kNoMatch;
}

// A pattern that can match the empty text may match anywhere, the end included.
size_t searchEverywhere(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  for (size_t i = from; i <= text.size(); ++i) {
    if (attempt(p, text, i, s)) return i;
  }
  return kNoMatch;
}

}  // namespace

namespace {

size_t find(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  if (p.anchoredStart) return from == 0 && attempt(p, text, 0, s) ? 0 : kNoMatch;
  if (p.nullable) return searchEverywhere(p, text, from, s);
  if (p.leadingRun) return searchLeadingRun(p, text, from, s);
  if (p.hasAnchor) return searchAnchor(p, text, from, s);
  if (p.hasSecond) return searchFirstTwo(p, text, from, s);
  if (p.singleFirst) return searchFirstChar(p, text, from, s);
  return searchFirstSet(p, text, from, s);
}

}  // namespace

size_t search(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  s.exhausted = false;
  const size_t at = find(p, text, from, s);
  return s.exhausted ? kNoMatch : at;
}

}  // namespace qarvo
