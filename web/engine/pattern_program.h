// The program layer: a parsed pattern compiled into instructions for the backtracking matcher,
// together with what is known before scanning (possible first characters, characters every
// match needs, whether the pattern is a plain one-character set).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/char_scan.h"
#include "engine/char_set.h"
#include "engine/pattern_parser.h"

namespace qarvo {

enum class Op : uint8_t {
  Char,       // x: the character
  Set,        // x: index into sets
  RepeatSet,  // x: set index, y: min, z: max (-1 unbounded); greedy, gives back one at a time
  RepeatRef,  // x: group, y: min, z: max; greedy repetition of a back-reference
  Backref,    // x: group
  Start,
  End,
  Split,     // try x first, then y
  Jmp,       // x
  Save,      // x: capture slot
  Look,      // x: kind (0 ahead, 1 negative ahead, 2 negative behind), y: pc after, z: length
  LookDone,  // end of a lookaround body
  Match,
};

struct Inst {
  Op op;
  int32_t x = 0, y = 0, z = 0;
};

struct Program {
  std::vector<Inst> code;
  std::vector<CharTest> sets;
  int groupCount = 0;  // capture slots are 2 * (groupCount + 1)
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

Program compileProgram(const ParsedPattern& pattern);

}  // namespace qarvo
