// Reading a package entry's bytes as text: a leading byte-order mark dropped, malformed UTF-8
// replaced.
#pragma once

#include <string>
#include <string_view>

#include "files/zip/zip_archive.h"

namespace qarvo {

bool startsWithByteOrderMark(std::string_view bytes);
// Bytes read from an entry as text: a leading byte-order mark dropped, malformed sequences
// replaced by U+FFFD, and an ASCII-compatible encoding label on ASCII bytes renamed UTF-8.
std::string entryText(std::string bytes);
// An entry's content read by entryText; refused as readZipEntry refuses it.
FileResult<std::string> readEntryText(const ZipArchive& archive, const ZipEntry& entry,
                                      InflateBudget& budget);
// The text of a part that is written back only if it is converted, read as UTF-8 whatever its
// declaration names. A label under which its bytes read the same is renamed UTF-8; one they do
// not bear out is renamed too, so that the text can be read at all, and `labelDisagrees` then
// says it must not be written back converted.
struct TentativeText {
  std::string_view text;
  bool labelDisagrees = false;
};
// `text` itself, or its relabelled copy kept in `kept`.
TentativeText readableText(std::string_view text, std::string& kept);
// The same for an entry's bytes: the bytes themselves where entryText would give them back as
// they are and no label needs renaming, else their reading, kept in `decoded`.
TentativeText tentativeEntryText(const std::string& bytes, std::string& decoded);

}  // namespace qarvo
