// Compiles a syntax tree into matcher instructions and derives the scanning hints. The hints
// are conservative: they may let the matcher try a position in vain, never skip a match.
#include "engine/pattern_program.h"

#include <algorithm>

#include "engine/rules.h"

namespace qarvo {
namespace {

constexpr char32_t kMaxChar = 0x10FFFF;
constexpr size_t kRequiredLimit = 64;
constexpr size_t kSubstitutionLimit = 4096;

std::vector<std::pair<char32_t, char32_t>> complement(
    const std::vector<std::pair<char32_t, char32_t>>& r) {
  std::vector<std::pair<char32_t, char32_t>> out;
  char32_t next = 0;
  for (const auto& [a, b] : r) {
    if (a > next) out.push_back({next, a - 1});
    next = b + 1;
  }
  if (next <= kMaxChar) out.push_back({next, kMaxChar});
  return out;
}

CharSet positive(const CharSet& s) {
  if (!s.negated) return s;
  return CharSet{.ranges = complement(s.ranges), .negated = false};
}

// Union that keeps a set holding nearly everything in its small negated form.
CharSet unionOf(const CharSet& a, const CharSet& b) {
  CharSet u = unite(positive(a), positive(b));
  if (!a.negated && !b.negated) return u;
  return CharSet{.ranges = complement(u.ranges), .negated = true};
}

struct First {
  CharSet set{};
  bool nullable = true;
};

First firstOf(const Node& n) {
  switch (n.kind) {
    case NodeKind::Set:
      return {n.set, false};
    case NodeKind::Backref:
      return {CharSet{.negated = true}, true};
    case NodeKind::Start:
    case NodeKind::End:
    case NodeKind::Lookahead:
    case NodeKind::Lookbehind:
      return {};
    case NodeKind::Group:
      return firstOf(n.children.front());
    case NodeKind::Repeat: {
      First f = firstOf(n.children.front());
      f.nullable = f.nullable || n.min == 0;
      return f;
    }
    case NodeKind::Sequence: {
      First acc;
      for (const Node& c : n.children) {
        const First f = firstOf(c);
        acc.set = unionOf(acc.set, f.set);
        if (!f.nullable) {
          acc.nullable = false;
          break;
        }
      }
      return acc;
    }
    case NodeKind::Choice: {
      First acc{.nullable = false};
      for (const Node& c : n.children) {
        const First f = firstOf(c);
        acc.set = unionOf(acc.set, f.set);
        acc.nullable = acc.nullable || f.nullable;
      }
      return acc;
    }
  }
  return {};
}

void requiredOf(const Node& n, std::vector<std::u32string>& out) {
  std::u32string members;
  switch (n.kind) {
    case NodeKind::Set:
      if (enumerate(n.set, kRequiredLimit, members)) out.push_back(members);
      return;
    case NodeKind::Sequence:
      for (const Node& c : n.children) requiredOf(c, out);
      return;
    case NodeKind::Group:
      requiredOf(n.children.front(), out);
      return;
    case NodeKind::Repeat:
      if (n.min >= 1) requiredOf(n.children.front(), out);
      return;
    case NodeKind::Lookahead:
      if (!n.negative) requiredOf(n.children.front(), out);
      return;
    case NodeKind::Choice: {
      const First f = firstOf(n);
      if (!f.nullable && enumerate(f.set, kRequiredLimit, members)) out.push_back(members);
      return;
    }
    default:
      return;
  }
}

bool startsAnchored(const Node& n) {
  switch (n.kind) {
    case NodeKind::Start:
      return true;
    case NodeKind::Group:
      return startsAnchored(n.children.front());
    case NodeKind::Sequence:
      return !n.children.empty() && startsAnchored(n.children.front());
    case NodeKind::Choice:
      for (const Node& c : n.children) {
        if (!startsAnchored(c)) return false;
      }
      return true;
    default:
      return false;
  }
}

// The pattern's characters when it is nothing but a choice of single characters, possibly inside
// groups (a replacement without group references makes the groups irrelevant).
bool substitutionSet(const Node& n, CharSet& out) {
  switch (n.kind) {
    case NodeKind::Set:
      if (n.set.negated) return false;
      out = unite(out, n.set);
      return true;
    case NodeKind::Group:
      return substitutionSet(n.children.front(), out);
    case NodeKind::Sequence:
      return n.children.size() == 1 && substitutionSet(n.children.front(), out);
    case NodeKind::Choice:
      for (const Node& c : n.children) {
        if (!substitutionSet(c, out)) return false;
      }
      return true;
    default:
      return false;
  }
}

// The leading single-character items of a straight sequence (groups opened, lookarounds passed
// over since they consume nothing); stops at anything that could repeat, branch or anchor.
void leadingSets(const Node& n, std::vector<const CharSet*>& out, bool& stopped) {
  if (stopped || out.size() >= 2) return;
  switch (n.kind) {
    case NodeKind::Set:
      out.push_back(&n.set);
      return;
    case NodeKind::Group:
      leadingSets(n.children.front(), out, stopped);
      return;
    case NodeKind::Sequence:
      for (const Node& c : n.children) leadingSets(c, out, stopped);
      return;
    case NodeKind::Lookahead:
    case NodeKind::Lookbehind:
      return;
    default:
      stopped = true;
      return;
  }
}

// Lengths of what a node can match; kFar stands for "unbounded".
constexpr int32_t kFar = 1 << 20;
// Anchors further than this from the match start would make the search try too many starts.
constexpr int32_t kAnchorReach = 16;

struct Span {
  int32_t min = 0, max = 0;
};

Span plus(Span a, Span b) { return {std::min(a.min + b.min, kFar), std::min(a.max + b.max, kFar)}; }

Span lengthOf(const Node& n) {
  switch (n.kind) {
    case NodeKind::Set:
      return {1, 1};
    case NodeKind::Backref:
      return {0, kFar};
    case NodeKind::Group:
      return lengthOf(n.children.front());
    case NodeKind::Repeat: {
      const Span c = lengthOf(n.children.front());
      const int32_t max =
          c.max == 0 ? 0 : (n.max < 0 || c.max == kFar ? kFar : std::min(c.max * n.max, kFar));
      return {std::min(c.min * n.min, kFar), max};
    }
    case NodeKind::Sequence: {
      Span s;
      for (const Node& c : n.children) s = plus(s, lengthOf(c));
      return s;
    }
    case NodeKind::Choice: {
      Span s{kFar, 0};
      for (const Node& c : n.children) {
        const Span l = lengthOf(c);
        s = {std::min(s.min, l.min), std::max(s.max, l.max)};
      }
      return s;
    }
    default:  // anchors and lookarounds consume nothing
      return {};
  }
}

struct AnchorCandidate {
  CharSet set;
  Span at;  // offsets from the match start at which a character of the set must stand
};

// Every set a match cannot do without, with where it stands; `at` is where n begins.
void anchorsOf(const Node& n, Span at, std::vector<AnchorCandidate>& out) {
  switch (n.kind) {
    case NodeKind::Set:
      out.push_back({n.set, at});
      return;
    case NodeKind::Group:
      anchorsOf(n.children.front(), at, out);
      return;
    case NodeKind::Sequence:
      for (const Node& c : n.children) {
        anchorsOf(c, at, out);
        at = plus(at, lengthOf(c));
      }
      return;
    case NodeKind::Repeat:
      if (n.min >= 1) anchorsOf(n.children.front(), at, out);
      return;
    case NodeKind::Lookahead:
      if (!n.negative) anchorsOf(n.children.front(), at, out);
      return;
    case NodeKind::Choice: {
      const First f = firstOf(n);
      if (!f.nullable) out.push_back({f.set, at});
      return;
    }
    default:
      return;
  }
}

uint64_t memberCount(const CharSet& s) {
  uint64_t k = 0;
  for (const auto& [a, b] : s.ranges) k += b - a + 1;
  return k;
}

// The candidate that leaves the fewest starts to try: few members, close to a fixed offset.
void chooseAnchor(const Node& root, Program& p) {
  std::vector<AnchorCandidate> candidates;
  anchorsOf(root, {}, candidates);
  uint64_t best = 0;
  for (const AnchorCandidate& c : candidates) {
    if (c.set.negated || c.at.max > kAnchorReach) continue;
    const ScanSet scan = compileScanSet(c.set);
    if (scan.count == 0) continue;
    const uint64_t cost = memberCount(c.set) * static_cast<uint64_t>(c.at.max - c.at.min + 1);
    if (p.hasAnchor && cost >= best) continue;
    best = cost;
    p.hasAnchor = true;
    p.anchor = scan;
    p.anchorMin = c.at.min;
    p.anchorMax = c.at.max;
  }
}

// A pattern that opens with an unbounded repetition of a set R, outside any group, followed by a
// rest that cannot start with a character of R: a match starting at s runs over the R characters
// from s and needs the rest to match where they end. So the search looks for the rest's first
// character and starts the match at the beginning of the R run before it.
void chooseLeadingRun(const Node& root, Program& p) {
  if (root.kind != NodeKind::Sequence || root.children.size() < 2) return;
  const Node& head = root.children.front();
  if (head.kind != NodeKind::Repeat || head.max >= 0) return;
  if (head.children.front().kind != NodeKind::Set) return;
  const CharSet& run = head.children.front().set;
  Node rest{.kind = NodeKind::Sequence};
  rest.children.assign(root.children.begin() + 1, root.children.end());
  const First f = firstOf(rest);
  if (f.nullable || f.set.negated) return;
  const ScanSet scan = compileScanSet(f.set);
  if (scan.count == 0) return;
  for (const auto& [a, b] : f.set.ranges) {
    for (char32_t c = a; c <= b; ++c) {
      if (contains(run, c)) return;
    }
  }
  p.leadingRun = true;
  p.runSet = compileCharTest(run);
  p.runMin = head.min;
  p.restFirst = scan;
}

class Emitter {
 public:
  explicit Emitter(Program& p) : p_(p) {}

  void emit(const Node& n) {
    switch (n.kind) {
      case NodeKind::Set:
        if (!n.set.negated && n.set.ranges.size() == 1 &&
            n.set.ranges[0].first == n.set.ranges[0].second) {
          add(Inst(CharOperand{n.set.ranges[0].first}));
        } else {
          add(Inst(SetOperand{setIndex(n.set)}));
        }
        return;
      case NodeKind::Backref:
        add(Inst(BackrefOperand{n.group}));
        return;
      case NodeKind::Start:
        add(Inst(Op::Start, NoOperand{}));
        return;
      case NodeKind::End:
        add(Inst(Op::End, NoOperand{}));
        return;
      case NodeKind::Sequence:
        for (const Node& c : n.children) emit(c);
        return;
      case NodeKind::Choice: {
        std::vector<size_t> jumps;
        for (size_t k = 0; k < n.children.size(); ++k) {
          const bool last = k + 1 == n.children.size();
          const size_t split = last ? 0 : addSplit();
          emit(n.children[k]);
          if (!last) {
            jumps.push_back(add(Inst(JumpOperand{0})));
            p_.code[split].split().second = here();
          }
        }
        for (size_t j : jumps) p_.code[j].jump().to = here();
        return;
      }
      case NodeKind::Group:
        add(Inst(SaveOperand{2 * n.group}));
        emit(n.children.front());
        add(Inst(SaveOperand{2 * n.group + 1}));
        return;
      case NodeKind::Lookahead:
      case NodeKind::Lookbehind: {
        const LookKind kind = n.kind == NodeKind::Lookbehind ? LookKind::NegativeBehind
                              : n.negative                   ? LookKind::NegativeAhead
                                                             : LookKind::Ahead;
        const size_t look = add(Inst(LookOperand{kind, 0, n.length}));
        emit(n.children.front());
        add(Inst(Op::LookDone, NoOperand{}));
        p_.code[look].look().after = here();
        return;
      }
      case NodeKind::Repeat: {
        const Node& c = n.children.front();
        if (c.kind == NodeKind::Set) {
          add(Inst(RepeatSetOperand{setIndex(c.set), n.min, n.max}));
        } else if (c.kind == NodeKind::Backref) {
          add(Inst(RepeatRefOperand{c.group, n.min, n.max}));
        } else {
          // Only an optional group reaches here (the parser refuses the rest).
          const size_t split = addSplit();
          emit(c);
          p_.code[split].split().second = here();
        }
        return;
      }
    }
  }

 private:
  size_t add(Inst i) {
    p_.code.push_back(i);
    return p_.code.size() - 1;
  }
  // A split whose first branch is the code that follows it; the caller sets the second.
  size_t addSplit() {
    const size_t at = add(Inst(SplitOperand{0, 0}));
    p_.code[at].split().first = here();
    return at;
  }
  int32_t here() const { return static_cast<int32_t>(p_.code.size()); }
  int32_t setIndex(const CharSet& s) {
    p_.sets.push_back(compileCharTest(s));
    return static_cast<int32_t>(p_.sets.size() - 1);
  }
  Program& p_;
};

}  // namespace

Result<Program> compileProgram(const ParsedPattern& pattern) {
  // The parser refuses more groups; a syntax tree built some other way must not overrun the
  // matcher's capture buffers either.
  if (pattern.groupCount > kMaxGroups) return Failure{"too many groups"};
  Program p;
  p.groupCount = pattern.groupCount;
  p.names = pattern.names;
  Emitter(p).emit(pattern.root);
  p.code.push_back(Inst(Op::Match, NoOperand{}));
  for (const Inst& in : p.code) {
    p.looksBehind =
        p.looksBehind || (in.op == Op::Look && in.look().kind == LookKind::NegativeBehind);
  }

  const First f = firstOf(pattern.root);
  p.nullable = f.nullable;
  p.anchoredStart = startsAnchored(pattern.root);
  p.first = compileCharTest(f.set);
  if (!f.nullable && !f.set.negated && f.set.ranges.size() == 1 &&
      f.set.ranges[0].first == f.set.ranges[0].second) {
    p.singleFirst = true;
    p.firstChar = f.set.ranges[0].first;
  }
  std::vector<const CharSet*> lead;
  bool stopped = false;
  leadingSets(pattern.root, lead, stopped);
  if (lead.size() == 2) {
    p.hasSecond = true;
    p.second = compileCharTest(*lead[1]);
  }
  if (!p.nullable && !p.anchoredStart) {
    chooseLeadingRun(pattern.root, p);
    if (!p.leadingRun) chooseAnchor(pattern.root, p);
  }
  std::u32string members;
  if (!f.nullable && enumerate(f.set, kRequiredLimit, members)) p.required.push_back(members);
  requiredOf(pattern.root, p.required);

  CharSet sub;
  if (substitutionSet(pattern.root, sub) && enumerate(sub, kSubstitutionLimit, members)) {
    p.isCharSubstitution = true;
    p.substitutionChars = members;
  }
  return p;
}

}  // namespace qarvo
