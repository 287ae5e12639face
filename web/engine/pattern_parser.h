// The parse layer: a pattern source in the rule language becomes a syntax tree. Anything outside
// the language is refused with a failure that says what and where; nothing is guessed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/char_set.h"
#include "engine/result.h"

namespace qarvo {

enum class NodeKind {
  Set,         // one character of `set` (a literal, an escape, a class or `.`)
  Backref,     // the text group `group` matched
  Start,       // `^`: start of the whole text
  End,         // `$`: end of the whole text
  Sequence,    // children one after the other
  Choice,      // the first child that leads to a match
  Group,       // capturing group number `group` around children[0]
  Lookahead,   // `(?=` or, with `negative`, `(?!` around children[0]
  Lookbehind,  // `(?<!` around children[0]; always negative, of fixed length `length`
  Repeat,      // children[0] between `min` and `max` times (max < 0: unbounded), greedy
};

struct Node {
  NodeKind kind = NodeKind::Sequence;
  CharSet set{};
  int group = 0;
  bool negative = false;
  int min = 0, max = 0;
  int length = 0;
  std::vector<Node> children{};
};

struct ParsedPattern {
  Node root;
  int groupCount = 0;
  std::vector<std::pair<std::u32string, int>> names;  // group name -> group number
};

// The source is in the tables' notation (\uXXXX and the other escapes are pattern syntax); any
// other non-ASCII character is taken from its UTF-8 encoding.
Result<ParsedPattern> parsePattern(std::string_view source);

}  // namespace qarvo
