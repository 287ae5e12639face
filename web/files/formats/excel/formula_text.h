// The text of an element that holds a formula, gathered while the part is written and written
// anew at the element's end when a renamed column is named in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/formats/excel/structured_references.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

class FormulaText {
 public:
  void start(XmlOutput& out, const XmlElement& e) {
    active_ = !e.selfClosing;
    if (active_) out.copyTo(e.end);
    text_.clear();
  }
  void text(std::string_view decoded) {
    if (active_) text_.append(decoded);
  }
  // Answers whether the formula was written anew.
  bool end(XmlOutput& out, const XmlEnd& e, const ColumnRenames& renames,
           std::string_view ownTable) {
    if (!active_) return false;
    active_ = false;
    auto renamed = renameColumns(text_, renames, ownTable);
    if (!renamed) return false;
    out.skipTo(e.begin);
    appendEscapedText(out.text(), *renamed);
    return true;
  }

 private:
  bool active_ = false;
  std::string text_;
};

// A part's new text, or nothing when the writer changed nothing in it.
inline FileResult<std::optional<std::string>> changedOutput(XmlOutput& out, bool changed) {
  if (!changed) return std::optional<std::string>();
  auto finished = out.finish();
  if (!finished) return std::move(finished).failure();
  return std::optional<std::string>(std::move(*finished));
}

}  // namespace qarvo
