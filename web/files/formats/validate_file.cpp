// Decides from a file's name and size alone whether it can be converted.
#include "files/files.h"
#include "files/formats/file_formats.h"

namespace qarvo {

std::optional<std::string> validateFile(std::string_view name, std::uint64_t size) {
  if (!formatOfName(name))
    return "Choose a Word (.docx), Excel (.xlsx), PowerPoint (.pptx), or TXT (.txt) file.";
  if (size > MAX_FILE_BYTES) return "Please choose a file smaller than 5 MB.";
  if (size == 0) return "This file is empty.";
  return std::nullopt;
}

}  // namespace qarvo
