// One Word or PowerPoint part converted on its own, the whole output kept: the tests' view of the
// part converters, which the conversion itself drives with a sink into the archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/formats/entry_text.h"
#include "files/formats/formats.h"
#include "files/formats/word_styles.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

struct StringSink : XmlSink {
  std::string text;
  void write(std::string_view settled, std::size_t) override { text += settled; }
};

// With the text of the document's styles part, if it has one.
inline std::string convertWordPart(std::string text, std::string_view id,
                                   std::string_view styles = "") {
  relabelAsUtf8(text);
  StringSink sink;
  convertWordPart(text, id, sink, WordStyles::read(styles));
  return std::move(sink.text);
}

// Nothing when the part holds no run to convert.
inline std::optional<std::string> convertPresentationRuns(std::string text, std::string_view id) {
  std::string relabelled;
  TentativeText read = readableText(text, relabelled);
  StringSink sink;
  if (!convertPresentationRuns(read.text, id, sink, read.labelDisagrees)) return std::nullopt;
  return std::move(sink.text);
}

// Given back unchanged when it holds no run to convert.
inline std::string convertPresentationPart(std::string text, std::string_view id) {
  auto converted = convertPresentationRuns(text, id);
  return converted ? std::move(*converted) : text;
}

}  // namespace qarvo
