// A shared string item or an inline string, converted while it is streamed: its runs' texts
// together (each run then naming the output family), or its one plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/formats/run_fonts.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {

// The escapes of lone UTF-16 halves met while decoding one item's texts; each stands in the
// decoded text as a noncharacter (which no converter maps) until it is encoded again.
struct LoneHalves {
  std::vector<std::string> escapes;
};

class StringItem {
 public:
  // The marks of the item's elements; the handler that holds items marks its own below kItem.
  enum Mark : XmlMark { kItem = 0x80, kOther, kRun, kProperties, kScheme, kText };
  static bool holds(XmlMark mark) { return mark >= kItem; }

  StringItem(std::string_view id, std::string_view family) : id_(id), family_(family) {}
  // From the item's start tag on, every event inside it (each whose mark or enclosing mark
  // `holds`), up to its own end, goes to this conversion, written to out. Answers the item's mark.
  XmlMark begin(XmlOutput& out, const NamespaceScope& scope);
  XmlMark startElement(const XmlElement& e);
  // Answers true at the item's own end tag, once the item is converted and written.
  bool endElement(const XmlEnd& e);
  void text(std::string_view decoded, XmlMark enclosing);

 private:
  struct Text {
    std::string text;
    std::size_t at = 0, length = 0;
    std::string open, openPreserving, close;
    bool found = false;
  };
  struct Run {
    Text text;
    // Scheme elements are cut out: they bind the run to the theme's font instead of the family.
    RunFontEdit fonts;
    bool hasFont = false;
  };
  std::string newFont(std::string_view inherited) const;
  void patchText(Text& t, std::string shown, const LoneHalves& halves);

  std::string_view id_, family_;
  XmlOutput* out_ = nullptr;
  const NamespaceScope* scope_ = nullptr;
  std::vector<Run> runs_;
  Text plain_;
  ScopedMarkup newProperties_, newFont_;
  Text* collecting_ = nullptr;  // the text element open now
};

// Cell texts keep characters XML cannot hold as _xHHHH_ escapes: a text is decoded before it is
// converted and encoded after. An escape of a lone UTF-16 half survives both exactly.
// Without `halves`, a lone half decodes to U+FFFD.
std::string decodeCellText(std::string_view stored, LoneHalves* halves = nullptr);
std::string encodeCellText(std::string_view shown, const LoneHalves* halves = nullptr);

}  // namespace qarvo
