// Shell-style glob patterns: "*" any run, "?" any one character, "[...]" a class ("[!...]" or
// "[^...]" negated, ranges "a-z"). A pattern matches the whole text, case-sensitively, and is
// compiled once.
//
// Window and web-view labels are text: they are matched by code point, and "*" runs over anything.
// File paths are byte strings on this system, so a path pattern is matched byte for byte, and "*",
// "?" and classes stay within one "/"-separated component; there "\" takes the next character
// literally, which is what lets escapeGlob name one exact path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

struct GlobOptions {
  bool pathComponents = false;    // bytes, and nothing but a literal "/" matches "/"
  bool backslashEscapes = false;  // "\x" is the literal x, in a class as well
};

inline constexpr GlobOptions kLabelGlob{};
inline constexpr GlobOptions kPathGlob{true, true};

struct GlobPattern {
  std::string source;
  struct Token {
    enum Kind { literal, anyOne, anyRun, charClass } kind;
    std::u32string chars;  // literal text, or the class's members with ranges as "a-z" triples
    bool negated = false;
  };
  std::vector<Token> tokens;
  GlobOptions options;
};

// Throws std::invalid_argument for an unclosed class or a reversed range.
GlobPattern compileGlob(std::string_view pattern, GlobOptions options = kLabelGlob);
bool globMatches(const GlobPattern& pattern, std::string_view text);

// Compiles and matches in one go; a pattern that does not compile matches nothing.
bool globMatch(std::string_view pattern, std::string_view text, GlobOptions options);

// The pattern (under backslashEscapes) that matches `text` and nothing else.
std::string escapeGlob(std::string_view text);

}  // namespace qarvo
