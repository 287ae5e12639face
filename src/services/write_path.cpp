/*
 * Decodes the write command's path header and accepts either a plain path or a file URL, returning
 * the path or the failure text. The header is first percent-decoded and checked as UTF-8. A text
 * that starts with a scheme followed by ":/" is then taken apart as a URL, and its path is decoded
 * a second time. Whichever form it came in, a path with a NUL byte or a ".." component is refused.
 */
#include "services/write_path.h"

#include <cctype>

#include "services/service_messages.h"
#include "text/percent_decoding.h"
#include "text/utf8_lossy.h"

namespace qarvo {

namespace {

// An address is a scheme, ":" and then "/": "file:///tmp/a". A bare "c:name" is a path.
size_t urlSchemeLength(std::string_view text) {
  // A scheme starts with a letter and continues with letters, digits, '+', '-' or '.'. The
  // returned length excludes the colon.
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  size_t i = 1;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.')) {
    ++i;
  }
  if (i + 1 < text.size() && text[i] == ':' && text[i + 1] == '/') return i;
  return 0;
}

bool hasParentComponent(std::string_view path) {
  size_t start = 0;
  // Splits on '/' and tests whole components, so "/tmp/../x" is refused while "a..b" is not. The
  // <= lets a trailing empty component be visited without reading past the end.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::variant<std::string, PathFailure> writePathFromHeader(std::string_view encoded) {
  std::string text = percentDecode(encoded);
  if (!isWellFormedUtf8(text)) return PathFailure{kPathNotUtf8};
  std::string path = text;
  if (size_t scheme = urlSchemeLength(text)) {
    std::string name = text.substr(0, scheme);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = text.substr(scheme + 1);  // after "file:"
    if (name != "file") return PathFailure{kUrlNotAPath};
    if (rest.rfind("//", 0) == 0) {
      size_t slash = rest.find('/', 2);
      std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
      if (!host.empty() && host != "localhost") return PathFailure{kUrlNotAPath};
      rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    // Query and fragment are cut before the second decoding, so a "%3F" that is still encoded at
    // this point ends up as part of the file name.
    size_t cut = rest.find_first_of("?#");
    path = percentDecode(rest.substr(0, cut));
    if (!isWellFormedUtf8(path)) return PathFailure{kUrlNotAPath};
  }
  // The system would stop reading the path at the NUL, so the scope test and the open would see
  // different files.
  if (path.find('\0') != std::string::npos) return PathFailure{kPathHasNul};
  if (hasParentComponent(path)) {
    return PathFailure{kPathTraverses};
  }
  return path;
}

}  // namespace qarvo
