// The shared string table, read once to learn its items and once more, at the end, to write it.
// What becomes of each item is planned first from what the cells asked for; the table is then
// written in one pass, each item converted at most once.
#include <map>
#include <set>

#include "files/formats/excel/string_item.h"
#include "files/formats/excel/workbook.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

bool isItem(const XmlName& n) { return n.ns == kSpreadsheetMlNs && n.local == "si"; }

// Depth 1 is the table, depth 2 its items; an item is rich when it has runs.
class ItemScan : public XmlHandler {
 public:
  std::vector<bool> rich;
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth == 2 && isItem(e.name)) {
      rich.push_back(false);
    } else if (e.depth == 3 && isItem(e.parent) && e.name.ns == kSpreadsheetMlNs &&
               e.name.local == "r") {
      rich.back() = true;
    }
    return 0;
  }
};

// The stored texts of the wanted items: each run's, or the one plain text's. Phonetic runs are
// no part of what a cell shows.
class ItemTextScan : public XmlHandler {
 public:
  explicit ItemTextScan(const std::set<int>& wanted) : wanted_(wanted) {}
  std::map<int, std::vector<std::string>> texts;
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth == 2 && isItem(e.name)) {
      ++item_;
      if (!wanted_.count(item_)) return kOther;
      texts[item_];  // an item without texts is still there, empty
      return kWanted;
    }
    if (e.name.ns != kSpreadsheetMlNs) return kOther;
    if (e.parentMark == kWanted && e.name.local == "r") return kRun;
    if ((e.parentMark == kWanted || e.parentMark == kRun) && e.name.local == "t") {
      texts[item_].emplace_back();
      return kText;
    }
    return kOther;
  }
  void text(std::string_view decoded, XmlMark enclosing) override {
    if (enclosing == kText) texts[item_].back().append(decoded);
  }

 private:
  enum Mark : XmlMark { kOther, kWanted, kRun, kText };
  const std::set<int>& wanted_;
  int item_ = -1;
};

// What the written table makes of its items. Each source item is converted where it stands or
// kept as it is; after the last of them come the appended items, each a copy of a source item's
// text converted or as it was, for cells that need the other text than the item shows.
struct TablePlan {
  std::vector<bool> convertedInPlace;  // per source item
  std::size_t appended = 0;
  // Per source item that appended items copy: which of them take its converted text, and which
  // its text as it was.
  struct Copies {
    std::vector<std::size_t> converted, original;
  };
  std::map<int, Copies> copiesOf;
};

TablePlan planTable(const std::vector<SharedStrings::State>& state,
                    const std::vector<SharedStrings::Copy>& copies, std::size_t sourceItems) {
  TablePlan plan;
  plan.convertedInPlace.resize(sourceItems);
  for (std::size_t k = 0; k < sourceItems; ++k) {
    plan.convertedInPlace[k] = state[k] == SharedStrings::State::Converted;
  }
  plan.appended = copies.size();
  for (std::size_t i = 0; i < copies.size(); ++i) {
    auto& of = plan.copiesOf[copies[i].source];
    (copies[i].converted ? of.converted : of.original).push_back(i);
  }
  return plan;
}

// Writes the table as planned. An item whose converted text is wanted only by copies is
// converted into a scratch output, and the source's stays where it is.
class TableWriter : public XmlHandler {
 public:
  TableWriter(std::string_view text, const TablePlan& plan, std::string_view id,
              std::string_view family)
      : out_(text),
        text_(text),
        plan_(plan),
        item_(id, family),
        scratch_(text, XmlOutput::Room::AsWritten),
        copyTexts_(plan.appended) {}

  XmlMark startElement(const XmlElement& e) override {
    if (StringItem::holds(e.parentMark)) return item_.startElement(e);
    if (e.depth == 1 && e.plain("uniqueCount")) {
      std::string count = std::to_string(plan_.convertedInPlace.size() + plan_.appended);
      const AttributeSetting unique[] = {{"", "uniqueCount", count}};
      out_.copyTo(e.begin);
      out_.skipTo(e.end);
      out_.text() += startTag(e, unique, scope, "x", e.selfClosing);
    }
    if (e.depth != 2 || !isItem(e.name)) return kOther;
    current_ = next_++;
    itemBegin_ = e.begin;
    auto found = plan_.copiesOf.find(current_);
    copies_ = found == plan_.copiesOf.end() ? nullptr : &found->second;
    if (plan_.convertedInPlace[current_]) {
      out_.copyTo(e.begin);
      itemAt_ = out_.position();
      into_ = &out_;
    } else if (copies_ && !copies_->converted.empty()) {
      scratch_.skipTo(e.begin);
      into_ = &scratch_;
    } else {
      return kKeptItem;
    }
    return item_.begin(*into_, scope);
  }

  void endElement(const XmlEnd& e) override {
    if (StringItem::holds(e.mark)) {
      if (!item_.endElement(e)) return;
      if (copies_ && !copies_->converted.empty()) keep(copies_->converted, convertedItem(e.end));
    } else if (e.mark != kKeptItem) {
      return;
    }
    if (copies_) keep(copies_->original, std::string(text_.substr(itemBegin_, e.end - itemBegin_)));
    // The copies go right after the last source item.
    if (static_cast<std::size_t>(current_) + 1 == plan_.convertedInPlace.size()) {
      out_.copyTo(e.end);
      for (auto& t : copyTexts_) out_.text() += t;
    }
  }

  void text(std::string_view decoded, XmlMark enclosing) override {
    if (StringItem::holds(enclosing)) item_.text(decoded, enclosing);
  }

  FileResult<std::string> finish() { return out_.finish(); }
  const FileError* refusal() const override {
    return out_.refusal() ? out_.refusal() : scratch_.refusal();
  }
  NamespaceScope scope;

 private:
  enum Mark : XmlMark { kOther, kKeptItem };

  // The item just converted, as written.
  std::string convertedItem(std::size_t end) {
    into_->copyTo(end);
    if (into_ == &scratch_) return scratch_.take();
    return out_.text().substr(itemAt_);
  }
  void keep(const std::vector<std::size_t>& copies, const std::string& text) {
    for (std::size_t i : copies) copyTexts_[i] = text;
  }

  XmlOutput out_;
  std::string_view text_;
  const TablePlan& plan_;
  StringItem item_;
  XmlOutput scratch_;
  std::vector<std::string> copyTexts_;
  int next_ = 0, current_ = -1;
  const TablePlan::Copies* copies_ = nullptr;
  XmlOutput* into_ = nullptr;
  std::size_t itemBegin_ = 0, itemAt_ = 0;
};

}  // namespace

SharedStrings::SharedStrings(std::string text, std::string id, std::string family)
    : text_(std::move(text)), id_(std::move(id)), family_(std::move(family)) {
  ItemScan scan;
  NamespaceScope scope;
  status_ = streamXml(text_, kWorkbookInvalidXml, scan, scope);
  rich_ = std::move(scan.rich);
  sourceItems_ = rich_.size();
  state_.assign(sourceItems_, State::Untouched);
}

int SharedStrings::append(int source, bool converted) {
  copies_.push_back({source, converted});
  state_.push_back(converted ? State::Converted : State::Pinned);
  rich_.push_back(rich_[source]);
  changed_ = true;
  return static_cast<int>(state_.size()) - 1;
}

int SharedStrings::forConvertedCell(int item, bool& rich) {
  switch (state_[item]) {
    case State::Untouched:
      state_[item] = State::Converted;
      changed_ = true;
      break;
    case State::Converted:
      break;
    case State::Pinned: {
      auto it = convertedCopy_.find(item);
      if (it == convertedCopy_.end()) {
        it = convertedCopy_.emplace(item, append(item, true)).first;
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
      state_[item] = State::Pinned;
      return item;
    case State::Pinned:
      return item;
    case State::Converted: {
      auto it = originalCopy_.find(item);
      if (it == originalCopy_.end()) {
        it = originalCopy_.emplace(item, append(item, false)).first;
      }
      return it->second;
    }
  }
  return item;
}

FileResult<std::map<int, std::vector<std::string>>> SharedStrings::itemTexts(
    const std::set<int>& items) const {
  ItemTextScan scan(items);
  NamespaceScope scope;
  if (auto parsed = streamXml(text_, kWorkbookInvalidXml, scan, scope); !parsed)
    return std::move(parsed).failure();
  return std::move(scan.texts);
}

FileResult<std::string> SharedStrings::write() const {
  TablePlan plan = planTable(state_, copies_, sourceItems_);
  TableWriter writer(text_, plan, id_, family_);
  if (auto parsed = streamXml(text_, kWorkbookInvalidXml, writer, writer.scope); !parsed)
    return std::move(parsed).failure();
  return writer.finish();
}

}  // namespace qarvo
