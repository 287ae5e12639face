// The style sheet's fonts and cell formats, extended with the formats converted text cells
// take. Source formats are never edited: other cells that share one keep it as it was.
#include <cstdlib>

#include "files/ooxml_names.h"
#include "files/workbook.h"

namespace qarvo {
namespace {

// Raw serialization used as a node's identity for deduplication: two fonts or formats count as the
// same only when they print identically, attribute order included.
std::string printed(pugi::xml_node node) {
  struct W : pugi::xml_writer {
    std::string out;
    void write(const void* d, size_t n) override { out.append(static_cast<const char*>(d), n); }
  } w;
  node.print(w, "", pugi::format_raw);
  return std::move(w.out);
}

// Only SpreadsheetML elements with this local name are collected, so the indices match the
// positions the style sheet's ids count.
std::vector<pugi::xml_node> childrenNamed(pugi::xml_node parent, std::string_view local) {
  std::vector<pugi::xml_node> out;
  for (auto c = parent.first_child(); c; c = c.next_sibling()) {
    if (isElement(c, SPREADSHEETML_NS, local)) out.push_back(c);
  }
  return out;
}

void setFontName(pugi::xml_node font, std::string_view family) {
  pugi::xml_node name = childElement(font, SPREADSHEETML_NS, "name");
  if (!name) {
    pugi::xml_node before;
    // The new name element goes ahead of the first family, charset or scheme child found.
    for (auto c = font.first_child(); c && !before; c = c.next_sibling()) {
      auto l = localName(c);
      if (c.type() == pugi::node_element && (l == "family" || l == "charset" || l == "scheme")) {
        before = c;
      }
    }
    name = insertElement(font, before, SPREADSHEETML_NS, "name", "x");
  }
  setPlainAttribute(name, "val", family);
}

}  // namespace

// Without a part, the lists stay empty and textCellFormat hands back every format unchanged. When
// existing entries print alike, emplace keeps the first index.
WorkbookStyles::WorkbookStyles(std::unique_ptr<XmlPart> part) : part_(std::move(part)) {
  if (!part_) return;
  pugi::xml_node root = part_->doc.document_element();
  fontList_ = childElement(root, SPREADSHEETML_NS, "fonts");
  formatList_ = childElement(root, SPREADSHEETML_NS, "cellXfs");
  if (fontList_) fonts_ = childrenNamed(fontList_, "font");
  if (formatList_) formats_ = childrenNamed(formatList_, "xf");
  for (std::size_t i = 0; i < fonts_.size(); ++i) seenFonts_.emplace(printed(fonts_[i]), i);
  for (std::size_t i = 0; i < formats_.size(); ++i) seenFormats_.emplace(printed(formats_[i]), i);
}

// The candidate has already been appended to the list. If an entry printed the same way exists,
// the copy is removed again and the existing index is returned. Otherwise it takes the next index
// and the list's count attribute follows the new size.
int WorkbookStyles::addUnique(pugi::xml_node list, std::vector<pugi::xml_node>& items,
                              std::map<std::string, int>& seen, pugi::xml_node candidate) {
  auto [it, inserted] = seen.emplace(printed(candidate), static_cast<int>(items.size()));
  if (!inserted) {
    list.remove_child(candidate);
    return it->second;
  }
  items.push_back(candidate);
  setPlainAttribute(list, "count", std::to_string(items.size()));
  changed_ = true;
  return it->second;
}

int WorkbookStyles::textCellFormat(int format, std::string_view family) {
  // Without a style sheet or with a format it does not hold, a cell cannot get a font here.
  if (!fontList_ || !formatList_ || format < 0 || format >= static_cast<int>(formats_.size())) {
    return format;
  }
  // Each source format is converted once, so all its cells share one new format.
  if (auto it = converted_.find(format); it != converted_.end()) return it->second;
  pugi::xml_node font;
  // Format 0 gets a fresh font holding only the name rather than a copy of font 0.
  if (format == 0) {
    font = insertElement(fontList_, {}, SPREADSHEETML_NS, "font", "x");
    setFontName(font, family);
  } else {
    // A missing fontId reads as 0, and an out-of-range one falls back to font 0. With no fonts at
    // all, the copy of a null node fails and a fresh font is inserted.
    int source = std::atoi(formats_[format].attribute("fontId").value());
    if (source < 0 || source >= static_cast<int>(fonts_.size())) source = 0;
    font = fontList_.append_copy(fonts_.empty() ? pugi::xml_node() : fonts_[source]);
    if (!font) font = insertElement(fontList_, {}, SPREADSHEETML_NS, "font", "x");
    setFontName(font, family);
  }
  int fontId = addUnique(fontList_, fonts_, seenFonts_, font);
  // The source format is copied rather than edited. For example, format 3 with fontId 2 copies
  // font 2, names it, and gets font id 5; a copy of format 3 then points at font 5 and becomes,
  // say, format 7, cached as converted_[3] = 7.
  pugi::xml_node xf = formatList_.append_copy(formats_[format]);
  setPlainAttribute(xf, "fontId", std::to_string(fontId));
  setPlainAttribute(xf, "applyFont", "1");
  int result = addUnique(formatList_, formats_, seenFormats_, xf);
  converted_[format] = result;
  return result;
}

std::string WorkbookStyles::serialize() const { return serializeXml(*part_); }

}  // namespace qarvo
