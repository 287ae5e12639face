// String items (shared or inline) converted in place, and the shared string table, whose items
// are converted where they stand unless a cell that stays unconverted needs the source text:
// then the two texts are kept as two items and the cells point at the one they show.
#include "engine/engine.h"
#include "files/ooxml_names.h"
#include "files/segments.h"
#include "files/workbook.h"

namespace qarvo {
namespace {

// Whitespace at either end of the stored text, or a line break anywhere, needs
// xml:space="preserve" to survive reading; an empty text needs nothing.
bool needsPreserve(std::string_view s) {
  if (s.empty()) return false;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return space(s.front()) || space(s.back()) || s.find('\n') != std::string_view::npos;
}

// The preserve test runs on the encoded form, since that is what stands in the element.
void setCellText(pugi::xml_node t, const std::string& shown) {
  std::string stored = encodeCellText(shown);
  setTextContent(t, stored);
  if (needsPreserve(stored)) setXmlSpacePreserve(t);
}

void setRunFontName(pugi::xml_node run, std::string_view family) {
  NamesIn x(run, SPREADSHEETML_NS);
  pugi::xml_node props = x.childElement(run, "rPr");
  if (!props) props = x.insertElement(run, run.first_child(), "rPr", "x");
  pugi::xml_node font = x.childElement(props, "rFont");
  if (!font) font = x.insertElement(props, props.first_child(), "rFont", "x");
  setPlainAttribute(font, "val", family);
}

}  // namespace

// Only the first t of a plain item is converted, and the answer is false; an item with neither
// runs nor t is left as it is. A rich item's runs are converted together, so a segment may span
// runs, and the answer is true.
bool convertStringItem(pugi::xml_node item, std::string_view id, std::string_view family) {
  std::vector<pugi::xml_node> runs, texts;
  for (auto c = item.first_child(); c; c = c.next_sibling()) {
    if (!isElement(c, SPREADSHEETML_NS, "r")) continue;
    runs.push_back(c);
    texts.push_back(childElement(c, SPREADSHEETML_NS, "t"));
  }
  if (runs.empty()) {
    pugi::xml_node t = childElement(item, SPREADSHEETML_NS, "t");
    if (!t) return false;
    setCellText(t, convertTextUtf8(decodeCellText(textContent(t)), id));
    return false;
  }
  std::vector<std::string> shown;
  // A run without t adds an empty text so that converted[i] stays aligned with runs[i]; it still
  // gets the font name.
  for (auto t : texts) shown.push_back(t ? decodeCellText(textContent(t)) : std::string());
  auto converted = convertSegments(shown, id);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (texts[i]) setCellText(texts[i], converted[i]);
    setRunFontName(runs[i], family);
  }
  return true;
}

SharedStrings::SharedStrings(std::unique_ptr<XmlPart> part,
                             std::function<std::unique_ptr<XmlPart>()> reread, std::string id,
                             std::string family)
    : part_(std::move(part)),
      reread_(std::move(reread)),
      id_(std::move(id)),
      family_(std::move(family)) {
  // Without a part the item list stays empty.
  if (!part_) return;
  table_ = part_->doc.document_element();
  // Only si children of the root are counted, so a position in items_ is the index cells use.
  for (auto c = table_.first_child(); c; c = c.next_sibling()) {
    if (isElement(c, SPREADSHEETML_NS, "si")) items_.push_back(c);
  }
  state_.assign(items_.size(), State::Untouched);
  rich_.assign(items_.size(), false);
}

int SharedStrings::append(pugi::xml_node source) {
  // The copy goes right after the last item, so its position is the next index: with three items,
  // the first copy is item 3.
  pugi::xml_node copy =
      items_.empty() ? table_.append_copy(source) : table_.insert_copy_after(source, items_.back());
  items_.push_back(copy);
  // A copy is made holding the source text, so it starts Pinned; forConvertedCell then converts it
  // itself.
  state_.push_back(State::Pinned);
  rich_.push_back(false);
  changed_ = true;
  return static_cast<int>(items_.size()) - 1;
}

int SharedStrings::forConvertedCell(int item, bool& rich) {
  switch (state_[item]) {
    case State::Untouched:
      rich_[item] = convertStringItem(items_[item], id_, family_);
      state_[item] = State::Converted;
      changed_ = true;
      break;
    case State::Converted:
      break;
    // A pinned item keeps its source text, so converted cells share one converted copy, made on
    // first need and remembered in convertedCopy_.
    case State::Pinned: {
      auto it = convertedCopy_.find(item);
      if (it == convertedCopy_.end()) {
        int copy = append(items_[item]);
        rich_[copy] = convertStringItem(items_[copy], id_, family_);
        state_[copy] = State::Converted;
        it = convertedCopy_.emplace(item, copy).first;
      }
      item = it->second;
      break;
    }
  }
  rich = rich_[item];
  return item;
}

int SharedStrings::forUnconvertedCell(int item) {
  switch (state_[item]) {
    case State::Untouched:
      // Pinning first makes any later converted cell get a copy instead of converting this item in
      // place.
      state_[item] = State::Pinned;
      return item;
    case State::Pinned:
      return item;
    case State::Converted: {
      auto it = originalCopy_.find(item);
      if (it == originalCopy_.end()) {
        // The item's source text is gone from this document: take it from a fresh reading.
        if (!original_) original_ = reread_();
        int seen = 0;
        pugi::xml_node source;
        for (auto c = original_->doc.document_element().first_child(); c && !source;
             c = c.next_sibling()) {
          // The post-increment compares before counting, so item 0 matches the first si.
          if (isElement(c, SPREADSHEETML_NS, "si") && seen++ == item) source = c;
        }
        it = originalCopy_.emplace(item, append(source)).first;
      }
      return it->second;
    }
  }
  return item;
}

std::string SharedStrings::serialize() {
  // uniqueCount is rewritten only where the part has one, and it then counts the appended copies
  // too.
  if (table_.attribute("uniqueCount")) {
    setPlainAttribute(table_, "uniqueCount", std::to_string(items_.size()));
  }
  return serializeXml(*part_);
}

}  // namespace qarvo
