// Replacement templates: the `to` of a row decoded once into literal pieces and group references,
// and expanded per match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/pattern_program.h"
#include "engine/result.h"

namespace qarvo {

struct ReplacementPiece {
  int group;  // 0: literal text [offset, offset + length) of `text`; otherwise a group number
  uint32_t offset, length;
};

struct Replacement {
  std::u32string text;  // the literal characters of all pieces
  std::vector<ReplacementPiece> pieces;
  bool literalOnly = true;
};

// `\uXXXX` is the character, `$1`..`$9` and `$<name>` name groups of the pattern; any other
// backslash or `$` form, or a reference to a group the pattern lacks, fails.
Result<Replacement> parseReplacement(std::string_view source, const Program& pattern);

// Table text with \uXXXX escapes decoded and every other character taken as itself.
std::u32string decodeEscapes(std::string_view source);

// Writes the expansion for one match (its groups in caps) at out and returns its end; out must
// have room for expansionBound(r, match length) characters.
char32_t* expand(const Replacement& r, const char32_t* text, const std::vector<int32_t>& caps,
                 char32_t* out);

// The most characters an expansion can take for a match of `length` characters: a group lies
// inside its match.
inline size_t expansionBound(const Replacement& r, size_t length) {
  return r.text.size() + r.pieces.size() * length;
}

}  // namespace qarvo
