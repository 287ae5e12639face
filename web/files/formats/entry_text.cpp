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
  if (startsWithByteOrderMark(bytes)) bytes.erase(0, 3);
  if (!isValidUtf8(bytes)) bytes = toUtf8(fromUtf8(bytes));
  relabelAsUtf8(bytes);
  return bytes;
}

bool isPlainEntryText(std::string_view bytes) {
  return !startsWithByteOrderMark(bytes) && isValidUtf8(bytes) &&
         declaredEncoding(bytes) != DeclaredEncoding::AsciiCompatible;
}

}  // namespace qarvo
