/*
 * Matches file-scope patterns against whole paths and turns paths into literal patterns. matchFrom
 * walks pattern and path together, recursing at each "*" to try every split inside the current
 * component; at "[" it asks classMatches, which also reports where the class ends so matching
 * resumes after it.
 */
#include "services/glob_pattern.h"

namespace qarvo {

namespace {

constexpr std::string_view kSpecial = "*?[]{}!\\";

// Matches a class at pattern[p] (just after "["); on success sets `end` to the index after "]".
bool classMatches(std::string_view pattern, size_t p, char c, size_t& end) {
  bool negate = p < pattern.size() && pattern[p] == '!';
  if (negate) ++p;
  bool hit = false;
  bool first = true;
  // A "]" right after "[" or "[!" is a member, not the end: "[]a]" matches "]" or "a".
  while (p < pattern.size() && (first || pattern[p] != ']')) {
    first = false;
    char lo = pattern[p];
    if (lo == '\\' && p + 1 < pattern.size()) lo = pattern[++p];
    char hi = lo;
    // A "-" just before "]" is a literal member, not a range.
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
      hi = pattern[p + 2];
      p += 2;
    }
    if (lo <= c && c <= hi) hit = true;
    ++p;
  }
  if (p >= pattern.size()) return false;  // no closing "]": never matches
  end = p + 1;
  // No class ever matches "/", so a class stays within one component.
  return hit != negate && c != '/';
}

bool matchFrom(std::string_view pattern, size_t p, std::string_view path, size_t s) {
  while (p < pattern.size()) {
    char pc = pattern[p];
    if (pc == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      // For "a*c" against "abc", the star first tries an empty run, then "b", where "c" matches.
      for (size_t t = s;; ++t) {
        if (matchFrom(pattern, p, path, t)) return true;
        if (t >= path.size() || path[t] == '/') return false;
      }
    }
    if (s >= path.size()) return false;
    if (pc == '?') {
      if (path[s] == '/') return false;
      ++p;
    } else if (pc == '[') {
      size_t end = 0;
      if (!classMatches(pattern, p + 1, path[s], end)) return false;
      p = end;
    } else {
      if (pc == '\\' && p + 1 < pattern.size()) pc = pattern[++p];
      if (pc != path[s]) return false;
      ++p;
    }
    ++s;
  }
  return s == path.size();
}

}  // namespace

std::string escapeGlob(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // Each special character gets a backslash, so the pattern matches only this exact path.
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool globMatch(std::string_view pattern, std::string_view path) {
  return matchFrom(pattern, 0, path, 0);
}

}  // namespace qarvo
