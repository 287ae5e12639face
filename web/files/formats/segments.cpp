// Segment conversion and the decoding of entry text.
#include "files/formats/segments.h"

#include "engine/engine.h"
#include "engine/utf.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

std::vector<std::string> convertSegments(const std::vector<std::string>& texts,
                                         std::string_view id) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  if (id == "karenkbc") {
    std::vector<std::u32string> segments;
    segments.reserve(texts.size());
    for (const auto& t : texts) segments.push_back(fromUtf8(t));
    for (const auto& c : convertKarenKbcSegments(segments)) out.push_back(toUtf8(c));
    return out;
  }
  for (const auto& t : texts) out.push_back(convertTextUtf8(t, id));
  return out;
}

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
