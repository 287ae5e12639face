// Plain text files: strict UTF-8 in, the whole text converted in one call, UTF-8 out.
#include "engine/engine.h"
#include "engine/utf.h"
#include "files/file_error.h"
#include "files/formats/entry_text.h"
#include "files/formats/file_formats.h"
#include "files/formats/formats.h"

namespace qarvo {

FileResult<ConvertedFile> convertTextFile(std::string_view bytes, std::string_view id) {
  if (startsWithByteOrderMark(bytes)) bytes.remove_prefix(3);
  if (!isValidUtf8(bytes)) {
    return FileError{
        "The file is not valid UTF-8 text: it holds bytes that do not form UTF-8 characters."};
  }
  auto out = convertTextUtf8(bytes, id);
  if (!out) return FileError{out.failure().message};
  return ConvertedFile{std::vector<std::uint8_t>(out->begin(), out->end()),
                       std::string(fileFormat(FormatKind::Text).mediaType)};
}

}  // namespace qarvo
