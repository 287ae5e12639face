// The texts of one paragraph (or group of runs, or string item), gathered while the part is
// written and converted together when it closes; each converted text then goes into the place
// its source text was taken from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/segments.h"
#include "files/xml_output.h"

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

template <class Encode>
void ParagraphTexts::convertInto(XmlOutput& out, std::string_view id, Encode&& encode) {
  auto converted = convertSegments(texts_, id);
  for (std::size_t i = 0; i < places_.size(); ++i) {
    Place& p = places_[i];
    std::string stored = encode(std::move(converted[i]));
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
