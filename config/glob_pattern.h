// Shell-style glob patterns for window and web-view labels: "*" any run, "?" any one character,
// "[...]" a class ("[!...]" or "[^...]" negated, ranges "a-z"). Compiled once, matched against the
// whole label, case-sensitively.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

struct GlobPattern {
  std::string source;
  struct Token {
    enum Kind { literal, anyOne, anyRun, charClass } kind;
    std::u32string chars;  // literal text, or the class's members with ranges as "a-z" triples
    bool negated = false;
  };
  std::vector<Token> tokens;
};

// Throws std::invalid_argument for an unclosed class.
GlobPattern compileGlob(std::string_view pattern);
bool globMatches(const GlobPattern& pattern, std::string_view text);

}  // namespace qarvo
