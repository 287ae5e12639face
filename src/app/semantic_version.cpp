/*
 * Parses a semantic version by splitting off build metadata at the first '+', then the pre-release
 * part at the first '-', then reading three dot-separated numbers from what is left. Every
 * malformed part throws std::invalid_argument with a message naming that part.
 */
#include "app/semantic_version.h"

#include <stdexcept>

namespace qarvo {

namespace {

// Splits on '.'; each segment must be non-empty and use only digits, letters and '-'. With
// numericRules, an all-digit segment may not start with 0, so "rc.01" is refused while "rc.0"
// passes.
std::vector<std::string> identifiers(std::string_view text, bool numericRules) {
  std::vector<std::string> out;
  for (size_t start = 0;;) {
    size_t end = text.find('.', start);
    std::string_view id = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (id.empty()) throw std::invalid_argument("empty identifier segment");
    bool numeric = true;
    for (char c : id) {
      bool digit = c >= '0' && c <= '9';
      bool alnum = digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!alnum) throw std::invalid_argument("unexpected character in version identifier");
      numeric = numeric && digit;
    }
    if (numericRules && numeric && id.size() > 1 && id[0] == '0') {
      throw std::invalid_argument("invalid leading zero in pre-release identifier");
    }
    out.emplace_back(id);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::uint64_t number(std::string_view digits, const char* part) {
  if (digits.empty()) throw std::invalid_argument(std::string("empty string, expected a ") + part);
  if (digits.size() > 1 && digits[0] == '0') {
    throw std::invalid_argument(std::string("invalid leading zero in ") + part);
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      throw std::invalid_argument(std::string("unexpected character in ") + part);
    // Checks that value * 10 + digit fits before computing it: for 18446744073709551616 the final
    // 6 fails because 1844674407370955161 exceeds (UINT64_MAX - 6) / 10, while a final 5 still
    // fits.
    if (value > (UINT64_MAX - unsigned(c - '0')) / 10) {
      throw std::invalid_argument(std::string("value of ") + part + " exceeds the maximum");
    }
    value = value * 10 + unsigned(c - '0');
  }
  return value;
}

}  // namespace

SemanticVersion parseSemanticVersion(std::string_view text) {
  SemanticVersion v;
  // The '+' is found first, so a '-' inside the metadata, as in "1.2.3+a-b", is never taken for a
  // pre-release.
  size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    v.buildMetadata = identifiers(text.substr(plus + 1), false);
    text = text.substr(0, plus);
  }
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    v.preRelease = identifiers(text.substr(dash + 1), true);
    text = text.substr(0, dash);
  }
  size_t first = text.find('.');
  // Fewer than two dots throws here; extra dots stay in the patch text, where number rejects the
  // '.' as an unexpected character.
  size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) {
    throw std::invalid_argument("unexpected end of input while parsing version");
  }
  v.major = number(text.substr(0, first), "major version number");
  v.minor = number(text.substr(first + 1, second - first - 1), "minor version number");
  v.patch = number(text.substr(second + 1), "patch version number");
  return v;
}

}  // namespace qarvo
