// How big, bold and slanted a Word run is, as a reader works it out: the run's own properties
// over its character style, its paragraph's style (each along its basedOn chain) and the
// document's defaults. A converted run becomes complex-script text, which readers lay out with
// the complex-script twins (szCs, bCs, iCs) instead: the twins must then say what the legacy
// text showed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "files/xml/xml_stream.h"

namespace qarvo {

// Size, bold and italic as one level of the chain sets them; nothing where it is silent. A size
// is kept as written (half-points).
struct RunLook {
  std::optional<std::string> size, sizeCs;
  std::optional<bool> bold, boldCs, italic, italicCs;
};

// What a converted run must say itself so that its complex-script look equals its look: nothing
// where the twin it inherits already agrees.
struct ComplexTwins {
  std::optional<std::string> sizeCs;
  std::optional<bool> boldCs, italicCs;
  bool empty() const { return !sizeCs && !boldCs && !italicCs; }
};

// The w:val of a WordprocessingML element.
std::optional<std::string_view> wordValue(const XmlElement& e);
// Notes a run property element (a child of some rPr) in the look, if it is one of the six.
void readRunProperty(RunLook& look, const XmlElement& e);

class WordStyles {
 public:
  WordStyles() = default;
  // Moved, never copied: the default looks point into the table.
  WordStyles(WordStyles&&) = default;
  WordStyles& operator=(WordStyles&&) = default;
  WordStyles(const WordStyles&) = delete;
  WordStyles& operator=(const WordStyles&) = delete;
  // From the text of the styles part; a part that is not well-formed XML holds no styles (the
  // conversion does not depend on it, and it is carried over as it is).
  static WordStyles read(std::string_view stylesText);

  // A style's look with its basedOn chain folded in (each value the nearest one set), or for ""
  // and for an id no style has, the default style of that kind; null when there is none.
  const RunLook* paragraphStyle(std::string_view id) const;
  const RunLook* characterStyle(std::string_view id) const;
  // `direct` holds the run's own properties; the two styles are as the lookups above answer.
  ComplexTwins twinsFor(const RunLook* paragraph, const RunLook* character,
                        const RunLook& direct) const;

  struct Style {
    std::string basedOn;
    RunLook look;
  };

 private:
  const RunLook* find(std::string_view id, const RunLook* fallback) const;
  std::unordered_map<std::string, RunLook> resolved_;
  RunLook defaults_;
  std::string defaultParagraph_, defaultCharacter_;
  const RunLook* defaultParagraphLook_ = nullptr;
  const RunLook* defaultCharacterLook_ = nullptr;
};

}  // namespace qarvo
