// Backtracking execution: alternatives left to right, repetitions longest first, captures undone
// on backtracking through an undo log on the same stack. Lookarounds run as nested, atomic
// sub-matches, as in the regular-expression engines the tables were written for.
#include "engine/matcher.h"

#include <algorithm>
#include <array>

namespace qarvo {
namespace {

enum FrameKind : uint8_t { kBranch, kRestore, kRepeatSet, kRepeatRef };

class Run {
 public:
  Run(const Program& p, std::u32string_view t, MatchScratch& s)
      : p_(p), t_(t.data()), n_(static_cast<int32_t>(t.size())), caps_(s.caps), st_(s.stack) {}

  // Runs from pc at pos until Match or LookDone; the end position is left in end_.
  bool exec(int32_t pc, int32_t pos) {
    const size_t base = st_.size();
    const Inst* code = p_.code.data();
    while (true) {
      const Inst& in = code[pc];
      switch (in.op) {
        case Op::Char:
          if (pos < n_ && t_[pos] == static_cast<char32_t>(in.x)) {
            ++pos;
            ++pc;
            continue;
          }
          break;
        case Op::Set:
          if (pos < n_ && test(p_.sets[in.x], t_[pos])) {
            ++pos;
            ++pc;
            continue;
          }
          break;
        case Op::RepeatSet: {
          const CharTest& set = p_.sets[in.x];
          const int32_t limit = in.z < 0 ? n_ - pos : std::min(in.z, n_ - pos);
          int32_t k = 0;
          while (k < limit && test(set, t_[pos + k])) ++k;
          if (k < in.y) break;
          if (k > in.y) st_.push_back({kRepeatSet, pc + 1, pos, k, in.y, 1});
          pos += k;
          ++pc;
          continue;
        }
        case Op::RepeatRef: {
          const int32_t gs = caps_[2 * in.x], ge = caps_[2 * in.x + 1];
          const int32_t len = (gs < 0 || ge < 0) ? 0 : ge - gs;
          if (len == 0) {
            ++pc;
            continue;
          }
          int32_t k = 0;
          while ((in.z < 0 || k < in.z) && pos + (k + 1) * len <= n_ &&
                 std::equal(t_ + gs, t_ + ge, t_ + pos + k * len)) {
            ++k;
          }
          if (k < in.y) break;
          if (k > in.y) st_.push_back({kRepeatSet, pc + 1, pos, k, in.y, len});
          pos += k * len;
          ++pc;
          continue;
        }
        case Op::Backref: {
          const int32_t gs = caps_[2 * in.x], ge = caps_[2 * in.x + 1];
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
          st_.push_back({kBranch, in.y, pos, 0, 0, 0});
          pc = in.x;
          continue;
        case Op::Jmp:
          pc = in.x;
          continue;
        case Op::Save:
          st_.push_back({kRestore, 0, 0, in.x, caps_[in.x], 0});
          caps_[in.x] = pos;
          ++pc;
          continue;
        case Op::Look:
          if (look(in, pc, pos)) {
            pc = in.y;
            continue;
          }
          break;
        case Op::LookDone:
        case Op::Match:
          end_ = pos;
          return true;
      }
      // Backtrack to the most recent choice point of this run.
      bool resumed = false;
      while (st_.size() > base) {
        MatchFrame& f = st_.back();
        if (f.kind == kRestore) {
          caps_[f.a] = f.b;
          st_.pop_back();
          continue;
        }
        if (f.kind == kBranch) {
          pc = f.pc;
          pos = f.pos;
          st_.pop_back();
          resumed = true;
          break;
        }
        // A repetition gives back one more step.
        --f.a;
        pc = f.pc;
        pos = f.pos + f.a * f.c;
        if (f.a <= f.b) st_.pop_back();
        resumed = true;
        break;
      }
      if (!resumed) return false;
    }
  }

 private:
  bool look(const Inst& in, int32_t pc, int32_t pos) {
    const size_t slots = caps_.size();
    std::array<int32_t, 64> saved{};
    std::copy(caps_.begin(), caps_.end(), saved.begin());
    const size_t mark = st_.size();
    bool found;
    if (in.x == 2) {
      found = pos >= in.z && exec(pc + 1, pos - in.z);
    } else {
      found = exec(pc + 1, pos);
    }
    st_.resize(mark);  // a lookaround is atomic: its own choice points are dropped
    if (in.x != 0) {
      std::copy(saved.begin(), saved.begin() + slots, caps_.begin());
      return !found;
    }
    if (!found) return false;
    // Groups set inside the lookahead stay set, and are undone if the match backtracks past it.
    for (size_t k = 0; k < slots; ++k) {
      if (caps_[k] != saved[k]) st_.push_back({kRestore, 0, 0, int32_t(k), saved[k], 0});
    }
    return true;
  }

  const Program& p_;
  const char32_t* t_;
  int32_t n_;
  std::vector<int32_t>& caps_;
  std::vector<MatchFrame>& st_;

 public:
  int32_t end_ = 0;
};

}  // namespace

bool matchAt(const Program& p, std::u32string_view text, size_t pos, MatchScratch& s) {
  s.caps.assign(2 * (p.groupCount + 1), -1);
  Run run(p, text, s);
  if (!run.exec(0, static_cast<int32_t>(pos))) return false;
  s.caps[0] = static_cast<int32_t>(pos);
  s.caps[1] = run.end_;
  s.stack.clear();
  return true;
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

size_t search(const Program& p, std::u32string_view text, size_t from, MatchScratch& s) {
  const size_t n = text.size();
  if (p.anchoredStart) return from == 0 && matchAt(p, text, 0, s) ? 0 : kNoMatch;
  if (p.nullable) {
    for (size_t i = from; i <= n; ++i) {
      if (matchAt(p, text, i, s)) return i;
    }
    return kNoMatch;
  }
  const char32_t* t = text.data();
  const Tester first(p.first);
  if (p.leadingRun) {
    // Every start from the beginning of an R run up to the rest's character after it reaches
    // the rest at that same character, so the earliest such start decides for all of them.
    const Tester run(p.runSet);
    for (size_t at = scanFor(p.restFirst, t, from, n); at < n;
         at = scanFor(p.restFirst, t, at + 1, n)) {
      size_t start = at;
      while (start > from && run(t[start - 1])) --start;
      if (at - start >= static_cast<size_t>(p.runMin) && matchAt(p, text, start, s)) return start;
    }
    return kNoMatch;
  }
  if (p.hasAnchor) {
    // A start can match only with an anchor character within [start + min, start + max]: starts
    // without one are passed over, the others are tried in order.
    const size_t lo = static_cast<size_t>(p.anchorMin), hi = static_cast<size_t>(p.anchorMax);
    const Tester second(p.second);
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
          matchAt(p, text, start, s)) {
        return start;
      }
      ++start;
    }
    return kNoMatch;
  }
  if (p.hasSecond) {
    const Tester second(p.second);
    for (size_t i = from; i + 1 < n; ++i) {
      if (first(t[i]) && second(t[i + 1]) && matchAt(p, text, i, s)) return i;
    }
    return kNoMatch;
  }
  if (p.singleFirst) {
    const char32_t c = p.firstChar;
    for (size_t i = from; i < n; ++i) {
      if (t[i] == c && matchAt(p, text, i, s)) return i;
    }
    return kNoMatch;
  }
  for (size_t i = from; i < n; ++i) {
    if (first(t[i]) && matchAt(p, text, i, s)) return i;
  }
  return kNoMatch;
}

}  // namespace qarvo
