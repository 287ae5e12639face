// Duplicate entry names: readers differ on which copy they take, so a package holding a name
// twice would show the copy left unconverted in some of them.
#include "files/zip/entry_names.h"

#include <string>
#include <unordered_set>

#include "files/file_error.h"

namespace qarvo {

FileStatus checkUniqueEntryNames(const std::vector<ZipEntry>& entries) {
  std::unordered_set<std::string> seen;
  seen.reserve(entries.size());
  for (const auto& e : entries) {
    if (e.isFolder()) continue;
    std::string folded = e.name;
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!seen.insert(std::move(folded)).second) {
      return FileError{"This file is damaged: it holds more than one entry named \"" + e.name +
                       "\". Open it in the program that made it, save it again and convert "
                       "that copy."};
    }
  }
  return {};
}

}  // namespace qarvo
