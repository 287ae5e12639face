// The texts of one paragraph (or group of runs, or string item), gathered while the part is
// written and converted together when it closes; each converted text then goes into the place
// its source text was taken from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/formats/ooxml_names.h"
#include "files/formats/segments.h"
#include "files/xml/xml_namespaces.h"
#include "files/xml/xml_output.h"

namespace qarvo {

class ParagraphTexts {
 public:
  // A text element whose content is replaced: its new start and end tags, and where it goes.
  void add(std::string text, std::size_t at, std::string open, std::string close);
  bool empty() const { return texts_.empty(); }
  // Converts the texts together and patches each, with its tags, into out. `encode` turns a
  // converted text into its stored form (markup escaping is done here).
  template <class Encode>
  void convertInto(XmlOutput& out, std::string_view id, Encode&& encode);
  void convertInto(XmlOutput& out, std::string_view id) {
    convertInto(out, id, [](std::string s) { return s; });
  }

 private:
  struct Place {
    std::size_t at;
    std::string open, close;
  };
  std::vector<std::string> texts_;
  std::vector<Place> places_;
};

// A text element being replaced: left out of the output from its start tag on, its content
// (all character data below it, which the handler passes on) gathered until its end, then handed
// to its paragraph.
class ReplacedText {
 public:
  void start(XmlOutput& out, const XmlElement& e, const NamespaceScope& scope,
             std::string_view preferredPrefix) {
    out.copyTo(e.begin);
    out.skipTo(e.end);
    at_ = out.position();
    static constexpr AttributeSetting kPreserve[] = {{XML_NS, "space", "preserve"}};
    open_ = startTag(e, kPreserve, scope, preferredPrefix, false);
    close_ = closeTag(e.name.qualified());
    text_.clear();
  }
  void text(std::string_view decoded) { text_.append(decoded); }
  // At the text element's own end: it goes into the paragraph.
  void leave(XmlOutput& out, std::size_t end, ParagraphTexts& paragraph) {
    out.skipTo(end);
    paragraph.add(std::move(text_), at_, std::move(open_), std::move(close_));
    text_.clear();
  }

 private:
  std::size_t at_ = 0;
  std::string text_, open_, close_;
};

template <class Encode>
void ParagraphTexts::convertInto(XmlOutput& out, std::string_view id, Encode&& encode) {
  auto converted = convertSegments(texts_, id);
  if (!converted) return out.refuse(FileError{converted.failure().message});
  for (std::size_t i = 0; i < places_.size(); ++i) {
    Place& p = places_[i];
    std::string stored = encode(std::move((*converted)[i]));
    std::string with = std::move(p.open);
    appendEscapedText(with, stored);
    with += p.close;
    out.patch(p.at, 0, std::move(with));
  }
  texts_.clear();
  places_.clear();
}

inline void ParagraphTexts::add(std::string text, std::size_t at, std::string open,
                                std::string close) {
  texts_.push_back(std::move(text));
  places_.push_back({at, std::move(open), std::move(close)});
}

}  // namespace qarvo
