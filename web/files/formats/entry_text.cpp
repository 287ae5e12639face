// The decoding of entry text.
#include "files/formats/entry_text.h"

#include "engine/utf.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

bool startsWithByteOrderMark(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
         static_cast<unsigned char>(bytes[1]) == 0xBB &&
         static_cast<unsigned char>(bytes[2]) == 0xBF;
}

std::string entryText(std::string bytes) {
  // The mark is dropped before the UTF-8 check, so bytes that are valid apart from it are not
  // decoded again.
  if (startsWithByteOrderMark(bytes)) bytes.erase(0, 3);
  if (!isValidUtf8(bytes)) bytes = toUtf8(fromUtf8(bytes));
  relabelAsUtf8(bytes);
  return bytes;
}

FileResult<std::string> readEntryText(const ZipArchive& archive, const ZipEntry& entry,
                                      InflateBudget& budget) {
  auto bytes = readZipEntry(archive, entry, budget);
  if (!bytes) return bytes;
  return entryText(std::move(*bytes));
}

TentativeText readableText(std::string_view text, std::string& kept) {
  DeclaredEncoding declared = declaredEncoding(text);
  // Any other declaration leaves the text as it is, neither relabelled nor flagged.
  if (declared != DeclaredEncoding::AsciiCompatible && declared != DeclaredEncoding::Disagrees)
    return {text, false};
  kept = std::string(text);
  labelUtf8(kept);
  return {kept, declared == DeclaredEncoding::Disagrees};
}

TentativeText tentativeEntryText(const std::string& bytes, std::string& decoded) {
  // Valid UTF-8 without a mark is what entryText would give back unchanged, so decoding is
  // skipped.
  if (!startsWithByteOrderMark(bytes) && isValidUtf8(bytes)) return readableText(bytes, decoded);
  decoded = entryText(bytes);
  std::string relabelled;
  TentativeText read = readableText(decoded, relabelled);
  // When readableText answered decoded itself, no label was renamed. Otherwise its copy is moved
  // into decoded, because a view into the local relabelled would not outlive this call.
  if (read.text.data() == decoded.data()) return read;
  decoded = std::move(relabelled);
  return {decoded, read.labelDisagrees};
}

}  // namespace qarvo
