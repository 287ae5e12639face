// The texts of one paragraph, group of runs or cell converted together.
#include "files/formats/segments.h"

#include "engine/engine.h"
#include "engine/utf.h"

namespace qarvo {

Result<std::vector<std::string>> convertSegments(const std::vector<std::string>& texts,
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
  for (const auto& t : texts) {
    auto converted = convertTextUtf8(t, id);
    if (!converted) return std::move(converted).failure();
    out.push_back(std::move(*converted));
  }
  return out;
}

}  // namespace qarvo
