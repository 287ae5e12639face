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
  FileStatus write(std::string_view settled, std::size_t) override {
    text += settled;
    return {};
  }
};

// With the text of the document's styles part, if it has one.
inline FileResult<std::string> wordPartResult(std::string text, std::string_view id,
                                              std::string_view styles = "") {
  relabelAsUtf8(text);
  StringSink sink;
  if (auto converted = convertWordPart(text, id, sink, WordStyles::read(styles)); !converted)
    return std::move(converted).failure();
  return std::move(sink.text);
}

// Nothing when the part holds no run to convert.
inline FileResult<std::optional<std::string>> presentationRunsResult(std::string text,
                                                                     std::string_view id) {
  std::string relabelled;
  TentativeText read = readableText(text, relabelled);
  StringSink sink;
  auto converted = convertPresentationRuns(read.text, id, sink, read.labelDisagrees);
  if (!converted) return std::move(converted).failure();
  if (!*converted) return std::optional<std::string>();
  return std::optional<std::string>(std::move(sink.text));
}

// Given back unchanged when it holds no run to convert.
inline FileResult<std::string> presentationPartResult(std::string text, std::string_view id) {
  auto converted = presentationRunsResult(text, id);
  if (!converted) return std::move(converted).failure();
  return *converted ? std::move(**converted) : text;
}

// The same for a part that converts: a refusal fails the test.
template <class T>
T accepted(FileResult<T> result) {
  EXPECT_TRUE(result.ok()) << result.failure().message;
  return result ? std::move(*result) : T{};
}
inline std::string convertWordPart(std::string text, std::string_view id,
                                   std::string_view styles = "") {
  return accepted(wordPartResult(std::move(text), id, styles));
}
inline std::optional<std::string> convertPresentationRuns(std::string text, std::string_view id) {
  return accepted(presentationRunsResult(std::move(text), id));
}
inline std::string convertPresentationPart(std::string text, std::string_view id) {
  return accepted(presentationPartResult(std::move(text), id));
}

}  // namespace qarvo
