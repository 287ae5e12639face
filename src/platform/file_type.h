// One entry of a file dialog's filter list, as a plain record: the name the list shows and what
// it matches. Both the save dialog and the page's open dialog are planned in these; the toolkit's
// filter is made from one in file_filter.h. No toolkit here.
#pragma once

#include <string>
#include <vector>

namespace qarvo::platform {

struct FileType {
  std::string label;
  // The toolkit's patterns match by case: a plan that takes any case says so in the pattern
  // ("*.[tT][xX][tT]"), one that does not writes it plain ("*.docx").
  std::vector<std::string> patterns;
  std::vector<std::string> mediaTypes = {};  // "text/plain", "image/*"
};

}  // namespace qarvo::platform
