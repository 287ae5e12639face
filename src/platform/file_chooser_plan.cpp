/*
 * Turns a file input's accept list and the media types already parsed for it into one FileType
 * filter. acceptFilter splits the list on commas and trims each entry. It keeps each extension
 * that extensionOf accepts, lowered and without duplicates, and patternOf turns each into a
 * case-insensitive pattern. Media types are added after the extensions, also without duplicates.
 * The label joins the first names in that order.
 */
#include "platform/file_chooser_plan.h"

#include <algorithm>

namespace qarvo::platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
         c == '+';
}

// ".docx" when the entry is an extension the filter can hold, lowered; empty otherwise.
std::string extensionOf(std::string_view entry) {
  // Refuses "." alone, overlong entries, and entries such as "image/png" that do not start with a
  // dot.
  if (entry.size() < 2 || entry.size() > kMaxExtensionLength || entry.front() != '.') return {};
  std::string ext;
  for (char c : entry) {
    c = lower(c);
    // Lowering comes before the check, so ".DOCX" passes as ".docx", while an entry holding '*' or
    // '/' gives empty and never reaches patternOf.
    if (!isNameChar(c)) return {};
    ext += c;
  }
  return ext;
}

// The toolkit's patterns match by case; a bracket per letter lets ".TXT" match ".txt".
std::string patternOf(const std::string& ext) {
  std::string pattern = "*";
  for (char c : ext) {
    if (c >= 'a' && c <= 'z') {
      // ".txt" gives "*.[tT][xX][tT]"; digits and '.', '-', '_', '+' stay plain.
      pattern += {'[', c, upper(c), ']'};
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace

std::optional<FileType> acceptFilter(std::string_view accept,
                                     const std::vector<std::string>& mediaTypes) {
  std::vector<std::string> extensions;
  std::size_t entries = 0;
  while (!accept.empty() && entries < kMaxAcceptEntries) {
    // find gives npos on the last entry; min clamps it so that entry is the rest of the list.
    const std::size_t comma = std::min(accept.find(','), accept.size());
    std::string_view entry = accept.substr(0, comma);
    accept.remove_prefix(std::min(comma + 1, accept.size()));
    while (!entry.empty() && isSpace(entry.front())) entry.remove_prefix(1);
    while (!entry.empty() && isSpace(entry.back())) entry.remove_suffix(1);
    // Empty entries, as in ",," or a trailing comma, do not count toward kMaxAcceptEntries.
    if (entry.empty()) continue;
    // An entry that extensionOf refuses still counts, so 64 refused entries hide any extension
    // after them.
    ++entries;
    std::string ext = extensionOf(entry);
    if (!ext.empty() && std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
      extensions.push_back(std::move(ext));
  }
  FileType filter;
  std::vector<std::string> named;
  for (const std::string& ext : extensions) {
    filter.patterns.push_back(patternOf(ext));
    named.push_back(ext);
  }
  for (const std::string& type : mediaTypes) {
    // named already holds the extensions, so media types share the kMaxAcceptEntries cap with them
    // and come second.
    if (type.empty() || type.size() > kMaxMediaTypeLength || named.size() >= kMaxAcceptEntries)
      continue;
    if (std::find(filter.mediaTypes.begin(), filter.mediaTypes.end(), type) !=
        filter.mediaTypes.end())
      continue;
    filter.mediaTypes.push_back(type);
    named.push_back(type);
  }
  if (named.empty()) return std::nullopt;
  for (std::size_t i = 0; i < named.size() && i < kMaxLabelEntries; ++i)
    filter.label += (i ? ", " : "") + named[i];
  // With 10 names, only the first 8 are listed, followed by one trailing marker.
  if (named.size() > kMaxLabelEntries) filter.label += ", \xE2\x80\xA6";
  return filter;
}

}  // namespace qarvo::platform
