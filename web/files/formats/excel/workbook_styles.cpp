// The style sheet's fonts and cell formats, learnt in one reading; converted text cells get
// copies of their formats naming the family, appended when the part is written again.
#include <algorithm>
#include <cstdlib>

#include "files/formats/excel/workbook.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// Matches on the SpreadsheetML namespace as well as the local name, so an element of the same name
// in a foreign namespace is never taken for a style list or entry.
bool isSml(const XmlName& n, std::string_view local) {
  return n.ns == kSpreadsheetMlNs && n.local == local;
}

// Rebuilds an xf element from its attributes in their stored order, escaping each value. rest runs
// from the end of the start tag to the end of the element, close tag included, so a rest of
// "<alignment/></xf>" is appended after ">", while an empty rest makes the tag self-closing.
std::string formatText(const WorkbookStyles::Format& f,
                       const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string out = "<" + f.tagName;
  for (const auto& [name, value] : attributes) {
    out += ' ';
    out += name;
    out += "=\"";
    appendEscapedAttribute(out, value);
    out += '"';
  }
  if (f.rest.empty()) return out + "/>";
  return out + ">" + f.rest;
}

// Overwrites an existing attribute in place, so the others keep their order, and appends it only
// when absent; this lets fontId and applyFont be set whether or not the source xf had them.
void setAttribute(std::vector<std::pair<std::string, std::string>>& attributes,
                  std::string_view name, std::string value) {
  for (auto& a : attributes) {
    if (a.first == name) {
      a.second = std::move(value);
      return;
    }
  }
  attributes.emplace_back(name, std::move(value));
}

// Depth 1 is the style sheet, 2 its lists, 3 their entries, 4 a font's fields.
class StylesScan : public XmlHandler {
 public:
  // Positions recorded below are offsets into text, which must stay alive for the whole scan.
  StylesScan(std::string_view text, std::string_view family) : text_(text), family_(family) {}

  XmlMark startElement(const XmlElement& e) override {
    if (e.depth == 2) {
      // Only the first fonts list is used. newFont is a font holding only a name of the family,
      // built in this scope for a list that turns out to hold no fonts.
      if (isSml(e.name, "fonts") && !hasFonts) {
        hasFonts = true;
        NewElement font = newElement(scope, "", kSpreadsheetMlNs, "font", "x");
        newFont =
            openTag(font, scope, {}, "x", false) + newName(font.boundPrefix) + closeTag(font.name);
        return kFontList;
      }
      if (isSml(e.name, "cellXfs") && !hasFormats) {
        hasFormats = true;
        return kFormatList;
      }
    } else if (e.parentMark == kFontList && isSml(e.name, "font")) {
      fontBegin_ = e.begin;
      fontStartEnd_ = e.end;
      fontSelfClosing_ = e.selfClosing;
      fontOpen_ = startTag(e, {}, scope, "x", false);
      fontClose_ = closeTag(e.name.qualified());
      fontNewName_ = newName("");
      nameAt_ = insertAt_ = std::string::npos;
      return kFont;
    } else if (e.parentMark == kFormatList && isSml(e.name, "xf")) {
      WorkbookStyles::Format f;
      f.tagName = e.name.qualified();
      // Namespace declarations are kept as xmlns attributes ahead of the others, so a copy still
      // binds its prefixes; a missing or non-numeric fontId reads as 0.
      for (const auto& d : e.declarations) {
        f.attributes.emplace_back(d.prefix.empty() ? "xmlns" : "xmlns:" + std::string(d.prefix),
                                  d.uri);
      }
      for (const auto& a : e.attributes) f.attributes.emplace_back(a.name.qualified(), a.value);
      f.fontId = std::atoi(std::string(e.plain("fontId").value_or("")).c_str());
      formatBegin_ = e.begin;
      formatStartEnd_ = e.end;
      formats.push_back(std::move(f));
      return kFormat;
    } else if (e.parentMark == kFont) {
      bool scheme = isSml(e.name, "scheme");
      if (scheme) schemeAt_ = e.begin;
      // Only the first name is replaced, and only its start tag, since nameLength_ spans from its
      // begin to its start tag's end; a name that is not self-closing keeps its close tag.
      if (isSml(e.name, "name") && nameAt_ == std::string::npos) {
        nameAt_ = e.begin;
        nameLength_ = e.end - e.begin;
        const AttributeSetting val[] = {{"", "val", family_}};
        nameTag_ = startTag(e, val, scope, "x", e.selfClosing);
      }
      std::string_view l = e.name.local;
      // The first family, charset or scheme child marks where a name is inserted when the font has
      // none.
      if (insertAt_ == std::string::npos && (l == "family" || l == "charset" || l == "scheme")) {
        insertAt_ = e.begin;
      }
      if (scheme) return kScheme;
    }
    return kOther;
  }

  void endElement(const XmlEnd& e) override {
    if (e.mark == kScheme) {
      // A scheme binds the font to the theme's, which readers that honour it show instead.
      edits_.push_back({schemeAt_, e.end - schemeAt_, {}});
    } else if (e.mark == kFont) {
      std::string_view raw = text_.substr(fontBegin_, e.end - fontBegin_);
      WorkbookStyles::Font f;
      f.text = raw;
      // One way of naming the family is chosen, in this order: rewrite the existing name, insert
      // before the first family, charset or scheme child, or insert just before the font's close
      // tag.
      if (nameAt_ != std::string::npos) {
        edits_.push_back({nameAt_, nameLength_, nameTag_});
      } else if (insertAt_ != std::string::npos) {
        edits_.push_back({insertAt_, 0, fontNewName_});
      } else if (!fontSelfClosing_) {
        edits_.push_back({e.begin, 0, fontNewName_});
      }
      // A self-closing font has no close tag to insert before, so it is rebuilt whole as open tag,
      // name and close tag.
      f.withFamily = fontSelfClosing_ ? fontOpen_ + fontNewName_ + fontClose_ : edited(raw);
      // Cleared so that no cut or name edit carries over to the next font.
      edits_.clear();
      fonts.push_back(std::move(f));
    } else if (e.mark == kFormat) {
      auto& f = formats.back();
      f.text = text_.substr(formatBegin_, e.end - formatBegin_);
      f.rest = text_.substr(formatStartEnd_, e.end - formatStartEnd_);
    }
  }

  NamespaceScope scope;
  bool hasFonts = false, hasFormats = false;
  std::string newFont;
  std::vector<WorkbookStyles::Font> fonts;
  std::vector<WorkbookStyles::Format> formats;

 private:
  std::string newName(std::string_view inherited) {
    NewElement name = newElement(scope, inherited, kSpreadsheetMlNs, "name", "x");
    const AttributeSetting val[] = {{"", "val", family_}};
    return openTag(name, scope, val, "x", true);
  }

  // A change to the font being read, at a source position; insertions come before a cut there.
  struct Edit {
    std::size_t at, length;
    std::string with;
  };
  // Edits are applied in source order. At equal positions an insertion sorts before a cut: a name
  // inserted at offset 120, where a scheme also begins, is written first and the scheme is skipped
  // after it.
  std::string edited(std::string_view raw) {
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
      return a.at != b.at ? a.at < b.at : (a.length == 0 && b.length != 0);
    });
    std::string out;
    std::size_t from = fontBegin_;
    for (const auto& e : edits_) {
      // Edit positions are absolute in the style sheet and are made relative to the font by
      // subtracting fontBegin_.
      out.append(raw.substr(from - fontBegin_, e.at - from));
      out += e.with;
      from = e.at + e.length;
    }
    out.append(raw.substr(from - fontBegin_));
    return out;
  }

  enum Mark : XmlMark { kOther, kFontList, kFormatList, kFont, kFormat, kScheme };
  std::vector<Edit> edits_;
  std::size_t schemeAt_ = 0;
  std::string_view text_;
  std::string_view family_;
  bool fontSelfClosing_ = false;
  std::size_t fontBegin_ = 0, fontStartEnd_ = 0, formatBegin_ = 0, formatStartEnd_ = 0;
  std::size_t nameAt_ = 0, nameLength_ = 0, insertAt_ = 0;
  std::string fontOpen_, fontClose_, fontNewName_, nameTag_;
};

// Writes the style sheet again with entries appended to the two lists and their counts set.
class StylesWriter : public XmlHandler {
 public:
  StylesWriter(std::string_view text, std::string fonts, std::size_t fontCount, std::string formats,
               std::size_t formatCount)
      : out_(text) {
    lists_[0] = {"fonts", std::move(fonts), fontCount};
    lists_[1] = {"cellXfs", std::move(formats), formatCount};
  }

  XmlMark startElement(const XmlElement& e) override {
    // Only the first fonts and cellXfs lists at depth 2 are rewritten, matching the scan; a list
    // with nothing appended is left untouched, its count included.
    if (e.depth != 2) return 0;
    for (auto& list : lists_) {
      if (list.seen || !isSml(e.name, list.local)) continue;
      list.seen = true;
      if (list.appended.empty()) return 0;
      std::string count = std::to_string(list.count);
      const AttributeSetting setting[] = {{"", "count", count}};
      // The start tag is replaced by one whose count is the new total. A self-closing list gets
      // its entries and a close tag at once; otherwise the entries wait for the list's end.
      out_.copyTo(e.begin);
      out_.skipTo(e.end);
      out_.text() += startTag(e, setting, scope, "x", false);
      if (e.selfClosing) out_.text() += list.appended + closeTag(e.name.qualified());
      open_ = e.selfClosing ? nullptr : &list;
      return 0;
    }
    return 0;
  }

  void endElement(const XmlEnd& e) override {
    // The first depth-2 end after an open list is that list's own end, so the entries go just
    // before its close tag.
    if (e.depth == 2 && open_) {
      out_.copyTo(e.begin);
      out_.text() += open_->appended;
      open_ = nullptr;
    }
  }

  FileResult<std::string> finish() { return out_.finish(); }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  struct List {
    std::string_view local;
    std::string appended;
    std::size_t count = 0;
    bool seen = false;
  };
  XmlOutput out_;
  List lists_[2];
  List* open_ = nullptr;
};

}  // namespace

WorkbookStyles::WorkbookStyles(std::string text, std::string_view family)
    : text_(std::move(text)), family_(family) {
  StylesScan scan(text_, family_);
  status_ = streamXml(text_, kWorkbookInvalidXml, scan, scan.scope);
  hasFontList_ = scan.hasFonts;
  hasFormatList_ = scan.hasFormats;
  newFont_ = std::move(scan.newFont);
  fontSources_ = std::move(scan.fonts);
  formats_ = std::move(scan.formats);
  // Indexes below these counts are the source entries and later ones are appended copies; for
  // identical source texts the seen maps keep the first index.
  sourceFonts_ = fontSources_.size();
  sourceFormats_ = formats_.size();
  for (std::size_t i = 0; i < fontSources_.size(); ++i) {
    fonts_.push_back(fontSources_[i].text);
    seenFonts_.emplace(fontSources_[i].text, static_cast<int>(i));
  }
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    formatTexts_.push_back(formats_[i].text);
    seenFormats_.emplace(formats_[i].text, static_cast<int>(i));
  }
}

// Returns the index of an identical text if there is one, otherwise appends the candidate. With 5
// fonts and a new text, the result is 5.
int WorkbookStyles::addUnique(std::vector<std::string>& texts,
                              std::unordered_map<std::string, int>& seen, std::string candidate) {
  auto [it, inserted] = seen.emplace(candidate, static_cast<int>(texts.size()));
  if (inserted) texts.push_back(std::move(candidate));
  return it->second;
}

int WorkbookStyles::textCellFormat(int format) {
  // Without both lists there is nothing to copy a format or a font from.
  if (!hasFontList_ || !hasFormatList_ || sourceFormats_ == 0) return format;
  // Each format is converted at most once, and every later cell with it shares the same copy.
  if (auto it = converted_.find(format); it != converted_.end()) return it->second;
  // A format the sheet does not hold is shown as the default one: its copy is made from that.
  int base = format >= 0 && static_cast<std::size_t>(format) < sourceFormats_ ? format : 0;
  std::string font;
  // An empty fonts list leaves nothing to copy, so the name-only font is used; an out-of-range
  // fontId falls back to font 0.
  if (fontSources_.empty()) {
    font = newFont_;
  } else {
    int source = formats_[base].fontId;
    if (source < 0 || static_cast<std::size_t>(source) >= fontSources_.size()) source = 0;
    font = fontSources_[source].withFamily;
  }
  // Example: xf 3 naming font 1 of two source fonts appends font 1's family version as font 2, and
  // a copy of xf 3 with fontId="2" and applyFont="1". An identical existing text is reused instead
  // of being added.
  int fontId = addUnique(fonts_, seenFonts_, font);
  Format copy = formats_[base];
  setAttribute(copy.attributes, "fontId", std::to_string(fontId));
  setAttribute(copy.attributes, "applyFont", "1");
  copy.fontId = fontId;
  copy.text = formatText(copy, copy.attributes);
  std::size_t before = formatTexts_.size();
  int result = addUnique(formatTexts_, seenFormats_, copy.text);
  // formats_ grows only with formatTexts_, so their indexes stay aligned.
  if (formatTexts_.size() > before) formats_.push_back(std::move(copy));
  converted_[format] = result;
  return result;
}

FileResult<std::string> WorkbookStyles::write() const {
  std::string fonts, formats;
  // Only entries past the source counts are appended, while the counts written are totals: 2
  // source fonts plus 1 new gives count 3.
  for (std::size_t i = sourceFonts_; i < fonts_.size(); ++i) fonts += fonts_[i];
  for (std::size_t i = sourceFormats_; i < formatTexts_.size(); ++i) formats += formatTexts_[i];
  StylesWriter writer(text_, std::move(fonts), fonts_.size(), std::move(formats),
                      formatTexts_.size());
  if (auto parsed = streamXml(text_, kWorkbookInvalidXml, writer, writer.scope); !parsed)
    return std::move(parsed).failure();
  return writer.finish();
}

}  // namespace qarvo
