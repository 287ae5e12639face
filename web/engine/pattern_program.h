// The program layer: a parsed pattern compiled into instructions for the backtracking matcher,
// together with what is known before scanning (possible first characters, characters every
// match needs, whether the pattern is a plain one-character set).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/char_scan.h"
#include "engine/char_set.h"
#include "engine/pattern_parser.h"

namespace qarvo {

// A pattern has at most this many capture groups, so a match has at most kMaxCaptureSlots
// capture slots (start and end of the whole match, then of each group). The parser refuses more
// groups and the matcher saves a lookaround's captures in a buffer of this size.
constexpr int kMaxGroups = 31;
constexpr size_t kMaxCaptureSlots = 2 * (kMaxGroups + 1);

enum class LookKind : uint8_t { Ahead, NegativeAhead, NegativeBehind };

enum class Op : uint8_t {
  Char,       // literal: one given character
  Set,        // set: one character of a set
  RepeatSet,  // repeatSet: greedy repetition of a set, given back one character at a time
  RepeatRef,  // repeatRef: greedy repetition of a back-reference
  Backref,    // backref: the text a group matched
  Start,
  End,
  Split,     // split: try `first`, then `second`
  Jmp,       // jump
  Save,      // save: record the position in a capture slot
  Look,      // look: a lookaround whose body follows, up to its LookDone
  LookDone,  // end of a lookaround body
  Match,
};

// The operands of each kind of instruction, named for what they mean to it.
struct NoOperand {};
struct CharOperand {
  char32_t c;
};
struct SetOperand {
  int32_t set;  // index into Program::sets
};
struct RepeatSetOperand {
  int32_t set;       // index into Program::sets
  int32_t min, max;  // max < 0: unbounded
};
struct RepeatRefOperand {
  int32_t group;
  int32_t min, max;  // max < 0: unbounded
};
struct BackrefOperand {
  int32_t group;
};
struct SplitOperand {
  int32_t first, second;  // code positions, tried in this order
};
struct JumpOperand {
  int32_t to;
};
struct SaveOperand {
  int32_t slot;  // index into the capture slots
};
struct LookOperand {
  LookKind kind;
  int32_t after;   // code position behind the body's LookDone
  int32_t length;  // what a lookbehind's body matches, in characters
};

// One instruction. Its operand is read only through the accessor named beside its `op`, which
// checks the opcode first (in every build that keeps assertions: the sanitizer and fuzz presets).
struct Inst {
  Op op;

  // Start, End, LookDone and Match take no operand; every other opcode has its own operand type.
  Inst(Op o, NoOperand) : op(o), none_{} {
    assert(o == Op::Start || o == Op::End || o == Op::LookDone || o == Op::Match);
  }
  explicit Inst(CharOperand operand) : op(Op::Char), literal_(operand) {}
  explicit Inst(SetOperand operand) : op(Op::Set), set_(operand) {}
  explicit Inst(RepeatSetOperand operand) : op(Op::RepeatSet), repeatSet_(operand) {}
  explicit Inst(RepeatRefOperand operand) : op(Op::RepeatRef), repeatRef_(operand) {}
  explicit Inst(BackrefOperand operand) : op(Op::Backref), backref_(operand) {}
  explicit Inst(SplitOperand operand) : op(Op::Split), split_(operand) {}
  explicit Inst(JumpOperand operand) : op(Op::Jmp), jump_(operand) {}
  explicit Inst(SaveOperand operand) : op(Op::Save), save_(operand) {}
  explicit Inst(LookOperand operand) : op(Op::Look), look_(operand) {}

  const CharOperand& literal() const { return checked(Op::Char, literal_); }
  const SetOperand& set() const { return checked(Op::Set, set_); }
  const RepeatSetOperand& repeatSet() const { return checked(Op::RepeatSet, repeatSet_); }
  const RepeatRefOperand& repeatRef() const { return checked(Op::RepeatRef, repeatRef_); }
  const BackrefOperand& backref() const { return checked(Op::Backref, backref_); }
  const SplitOperand& split() const { return checked(Op::Split, split_); }
  SplitOperand& split() { return checked(Op::Split, split_); }
  const JumpOperand& jump() const { return checked(Op::Jmp, jump_); }
  JumpOperand& jump() { return checked(Op::Jmp, jump_); }
  const SaveOperand& save() const { return checked(Op::Save, save_); }
  const LookOperand& look() const { return checked(Op::Look, look_); }
  LookOperand& look() { return checked(Op::Look, look_); }

 private:
  template <class T>
  T& checked([[maybe_unused]] Op expected, T& operand) {
    return (assert(op == expected), operand);
  }
  template <class T>
  const T& checked([[maybe_unused]] Op expected, const T& operand) const {
    return (assert(op == expected), operand);
  }

  union {
    NoOperand none_;
    CharOperand literal_;
    SetOperand set_;
    RepeatSetOperand repeatSet_;
    RepeatRefOperand repeatRef_;
    BackrefOperand backref_;
    SplitOperand split_;
    JumpOperand jump_;
    SaveOperand save_;
    LookOperand look_;
  };
};

struct Program {
  std::vector<Inst> code;
  std::vector<CharTest> sets;
  int groupCount = 0;  // at most kMaxGroups; capture slots are 2 * (groupCount + 1)
  std::vector<std::pair<std::u32string, int>> names;

  // A lookbehind reads the text before the match start, which an in-place replacement may have
  // rewritten.
  bool looksBehind = false;

  // Scanning hints. A match can start only at a character of `first` unless `nullable`.
  bool nullable = false;
  bool anchoredStart = false;  // every match starts at position 0
  CharTest first;
  // When the first two characters of every match come from fixed sets: the second one.
  bool hasSecond = false;
  CharTest second;
  char32_t firstChar = 0;  // the only possible first character, when `singleFirst`
  bool singleFirst = false;
  // The most selective set of which every match holds a character at an offset from its start
  // between anchorMin and anchorMax: the search looks for that character first.
  bool hasAnchor = false;
  ScanSet anchor;
  int32_t anchorMin = 0, anchorMax = 0;
  // The pattern is R{runMin,} (R = runSet, outside any group) followed by a rest whose first
  // character (in restFirst) is never in R: the search looks for that character.
  bool leadingRun = false;
  CharTest runSet;
  int32_t runMin = 0;
  ScanSet restFirst;
  // Each entry lists characters of which the text must hold at least one for any match.
  std::vector<std::u32string> required;
  // The whole pattern is one character of this set with no context (groups aside): with a
  // replacement that names no group, the rule is a per-character substitution.
  bool isCharSubstitution = false;
  std::u32string substitutionChars;
};

Result<Program> compileProgram(const ParsedPattern& pattern);

}  // namespace qarvo
