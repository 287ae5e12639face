/*
 * Compiles glob text into a flat list of tokens and matches the tokens against a whole text by
 * backtracking. Both pattern and text go through unitsOf, which gives code points for labels and
 * one unit per byte for paths, so both sides are compared in the same units. compileGlob merges
 * adjacent literals and runs of stars as it builds. matchFrom walks the tokens and recurses only
 * at stars. escapeGlob writes pattern text for the escaping mode.
 */
#include "text/glob_pattern.h"

#include <stdexcept>

#include "text/utf8_lossy.h"

namespace qarvo {

namespace {

constexpr std::string_view kSpecial = "*?[]{}!\\";

std::u32string unitsOf(std::string_view text, GlobOptions options) {
  if (!options.pathComponents) return utf8CodePoints(text);
  std::u32string bytes;
  bytes.reserve(text.size());
  // Each byte is widened to its own unit from 0 to 255, so a path that is not valid UTF-8 still
  // matches byte for byte.
  for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

}  // namespace

GlobPattern compileGlob(std::string_view pattern, GlobOptions options) {
  GlobPattern compiled{std::string(pattern), {}, options};
  std::u32string text = unitsOf(pattern, options);
  auto escaped = [&](size_t i) {
    // A backslash at the very end has nothing to escape, so it is kept as a literal.
    return options.backslashEscapes && text[i] == U'\\' && i + 1 < text.size();
  };
  auto literal = [&](char32_t c) {
    if (compiled.tokens.empty() || compiled.tokens.back().kind != GlobPattern::Token::literal) {
      compiled.tokens.push_back({GlobPattern::Token::literal, {}, false});
    }
    compiled.tokens.back().chars.push_back(c);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (escaped(i)) {
      literal(text[++i]);
    } else if (c == U'*') {
      // A run of stars is one star.
      if (compiled.tokens.empty() || compiled.tokens.back().kind != GlobPattern::Token::anyRun) {
        compiled.tokens.push_back({GlobPattern::Token::anyRun, {}, false});
      }
    } else if (c == U'?') {
      compiled.tokens.push_back({GlobPattern::Token::anyOne, {}, false});
    } else if (c == U'[') {
      GlobPattern::Token token{GlobPattern::Token::charClass, {}, false};
      size_t j = i + 1;
      if (j < text.size() && (text[j] == U'!' || text[j] == U'^')) {
        token.negated = true;
        ++j;
      }
      // Members are stored as ranges, three code points each: low, '-', high.
      bool first = true;
      // The flag first lets a ']' right after '[' or after its negation be a member, so "[]a]"
      // holds ']' and 'a'.
      while (j < text.size() && (text[j] != U']' || first)) {
        if (escaped(j)) ++j;
        char32_t low = text[j], high = low;
        // "[a-]" forms no range: 'a' and '-' are separate members, because the '-' is followed by
        // the closing bracket.
        if (j + 2 < text.size() && text[j + 1] == U'-' && text[j + 2] != U']') {
          high = text[j + 2];
          j += 2;
        }
        if (high < low) throw std::invalid_argument("invalid range in pattern " + compiled.source);
        // A single member is stored as low equal to high, for example 'x' as x-x, so inClass
        // treats both forms alike.
        token.chars += {low, U'-', high};
        first = false;
        ++j;
      }
      if (j >= text.size())
        throw std::invalid_argument("unclosed class in pattern " + compiled.source);
      compiled.tokens.push_back(std::move(token));
      // i stops on the closing ']', and the loop's ++i steps past it.
      i = j;
    } else {
      literal(c);
    }
  }
  return compiled;
}

namespace {

bool inClass(const GlobPattern::Token& token, char32_t c) {
  bool member = false;
  for (size_t k = 0; k + 2 < token.chars.size(); k += 3) {
    if (c >= token.chars[k] && c <= token.chars[k + 2]) member = true;
  }
  // Negation flips membership: "[!a-c]" matches 'd' but not 'b'.
  return member != token.negated;
}

bool matchFrom(const GlobPattern& pattern, size_t t, const std::u32string& s, size_t at) {
  const bool bound = pattern.options.pathComponents;
  for (; t < pattern.tokens.size(); ++t) {
    const auto& token = pattern.tokens[t];
    switch (token.kind) {
      case GlobPattern::Token::literal:
        // compare takes at most the remaining length, so a tail shorter than the literal fails.
        if (s.compare(at, token.chars.size(), token.chars) != 0) return false;
        at += token.chars.size();
        break;
      case GlobPattern::Token::anyOne:
        if (at >= s.size() || (bound && s[at] == U'/')) return false;
        ++at;
        break;
      case GlobPattern::Token::charClass:
        if (at >= s.size() || (bound && s[at] == U'/') || !inClass(token, s[at])) return false;
        ++at;
        break;
      case GlobPattern::Token::anyRun:
        // Tries every end for the star, shortest first. In path mode it gives up once the unit at
        // rest is '/', after trying to continue from there. With "*.txt" against "a/b.txt", the
        // star can cover "a" but never the '/', so the match fails.
        for (size_t rest = at; rest <= s.size(); ++rest) {
          if (matchFrom(pattern, t + 1, s, rest)) return true;
          if (bound && rest < s.size() && s[rest] == U'/') return false;
        }
        return false;
    }
  }
  // Every unit must be used up: "a*b" does not match "abc".
  return at == s.size();
}

}  // namespace

bool globMatches(const GlobPattern& pattern, std::string_view text) {
  return matchFrom(pattern, 0, unitsOf(text, pattern.options), 0);
}

bool globMatch(std::string_view pattern, std::string_view text, GlobOptions options) {
  GlobPattern compiled;
  try {
    compiled = compileGlob(pattern, options);
  } catch (const std::invalid_argument&) {
    // A reversed range or an unclosed class makes the pattern match nothing instead of throwing to
    // the caller.
    return false;
  }
  return globMatches(compiled, text);
}

std::string escapeGlob(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Works per byte. The bytes of multibyte UTF-8 never equal a special character, so they pass
    // through unchanged; "a[1].txt" becomes "a\[1\].txt".
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace qarvo
