#include "services/write_path.h"

#include <cctype>

#include "config/percent_decoding.h"

namespace qarvo {

namespace {

// An address is a scheme, ":" and then "/": "file:///tmp/a". A bare "c:name" is a path.
size_t urlSchemeLength(std::string_view text) {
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
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = bytes[i];
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    if (n == 4 || (n != 0 && i + n >= bytes.size())) return false;
    unsigned cp = n == 0 ? c : c & (0x3Fu >> n);
    for (size_t k = 1; k <= n; ++k) {
      unsigned char d = bytes[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::variant<std::string, PathFailure> writePathFromHeader(std::string_view encoded) {
  std::string text = percentDecode(encoded);
  if (!isValidUtf8(text)) return PathFailure{"path is not a valid UTF-8"};
  std::string path = text;
  if (size_t scheme = urlSchemeLength(text)) {
    std::string name = text.substr(0, scheme);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = text.substr(scheme + 1);  // after "file:"
    if (name != "file") return PathFailure{"URL is not a valid path"};
    if (rest.rfind("//", 0) == 0) {
      size_t slash = rest.find('/', 2);
      std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
      if (!host.empty() && host != "localhost") return PathFailure{"URL is not a valid path"};
      rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    size_t cut = rest.find_first_of("?#");
    path = percentDecode(rest.substr(0, cut));
    if (!isValidUtf8(path)) return PathFailure{"URL is not a valid path"};
  }
  if (hasParentComponent(path)) {
    return PathFailure{
        "Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`"};
  }
  return path;
}

}  // namespace qarvo
