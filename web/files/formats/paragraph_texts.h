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
  void add(std::string_view text, std::size_t at, std::string_view open, std::string_view close);
  bool empty() const { return places_.empty(); }
  // Ready for another paragraph, keeping its room.
  void clear() {
    texts_.clear();
    tags_.clear();
    places_.clear();
  }
  // Converts the texts together and patches each, with its tags, into out. `encode` turns a
  // converted text into its stored form (markup escaping is done here).
  template <class Encode>
  void convertInto(XmlOutput& out, std::string_view id, Encode&& encode);
  void convertInto(XmlOutput& out, std::string_view id) {
    convertInto(out, id, [](std::string s) { return s; });
  }

 private:
  // Texts and tags are kept one after another, so that a paragraph of many runs allocates
  // nothing per run once its room has grown.
  struct Place {
    std::size_t at;
    std::size_t text, textSize;
    std::size_t tags, openSize, closeSize;
  };
  std::string texts_, tags_;
  std::vector<Place> places_;
  std::vector<std::string_view> views_;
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
    // Text elements of a part mostly read alike, and so are rewritten alike.
    tags_ = &tagMarkup_.get(out.source().substr(e.begin, e.end - e.begin), scope, [&] {
      static constexpr AttributeSetting kPreserve[] = {{XML_NS, "space", "preserve"}};
      return Tags{startTag(e, kPreserve, scope, preferredPrefix, false),
                  closeTag(e.name.qualified())};
    });
    text_.clear();
  }
  void text(std::string_view decoded) { text_.append(decoded); }
  // At the text element's own end: it goes into the paragraph. No text element starts inside
  // another, so the tags made at its start are still the ones held.
  void leave(XmlOutput& out, std::size_t end, ParagraphTexts& paragraph) {
    out.skipTo(end);
    paragraph.add(text_, at_, tags_->open, tags_->close);
    text_.clear();
  }

 private:
  struct Tags {
    std::string open, close;
  };
  std::size_t at_ = 0;
  std::string text_;
  TagMarkup<Tags> tagMarkup_;
  const Tags* tags_ = nullptr;
};

template <class Encode>
void ParagraphTexts::convertInto(XmlOutput& out, std::string_view id, Encode&& encode) {
  views_.clear();
  for (const Place& p : places_)
    views_.push_back(std::string_view(texts_).substr(p.text, p.textSize));
  auto converted = convertSegments(views_, id);
  if (!converted) return out.refuse(FileError{converted.failure().message});
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const Place& p = places_[i];
    std::string stored = encode(std::move((*converted)[i]));
    std::string& with = out.patchText(p.at, 0);
    with.append(tags_, p.tags, p.openSize);
    appendEscapedText(with, stored);
    with.append(tags_, p.tags + p.openSize, p.closeSize);
  }
  clear();
}

inline void ParagraphTexts::add(std::string_view text, std::size_t at, std::string_view open,
                                std::string_view close) {
  places_.push_back({at, texts_.size(), text.size(), tags_.size(), open.size(), close.size()});
  texts_.append(text);
  tags_.append(open).append(close);
}

}  // namespace qarvo
