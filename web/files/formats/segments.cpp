// The texts of one paragraph, group of runs or cell converted together.
#include "files/formats/segments.h"

#include "engine/engine.h"
#include "engine/utf.h"

namespace qarvo {

Result<std::vector<std::string>> convertSegments(std::span<const std::string_view> texts,
                                                 std::string_view id) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  // KarenKBC takes every text in one call and has no failure path here; its results are turned
  // back to UTF-8 in the order returned.
  if (id == "karenkbc") {
    std::vector<std::u32string> segments;
    segments.reserve(texts.size());
    for (auto t : texts) segments.push_back(fromUtf8(t));
    for (const auto& c : convertKarenKbcSegments(segments)) out.push_back(toUtf8(c));
    return out;
  }
  // The converter is found once for all the texts.
  const ConverterEntry* converter = findConverter(id);
  // An unknown id fails only when there is something to convert, so an empty list gives an empty
  // result for any id. The first text that fails to convert fails the whole call.
  if (!converter && !texts.empty()) return unknownConverter(id);
  for (auto t : texts) {
    auto converted = converter->convert(fromUtf8(t));
    if (!converted) return std::move(converted).failure();
    out.push_back(toUtf8(*converted));
  }
  return out;
}

Result<std::vector<std::string>> convertSegments(const std::vector<std::string>& texts,
                                                 std::string_view id) {
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return convertSegments(views, id);
}

}  // namespace qarvo
