// The shared string table, read once to learn its items and once more, at the end, to write it
// with the items the cells need converted and the copies appended after the last item.
#include <map>
#include <set>

#include "files/formats/ooxml_names.h"
#include "files/formats/string_item.h"
#include "files/formats/workbook.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// Depth 1 is the table, depth 2 its items; an item is rich when it has runs.
class ItemScan : public XmlHandler {
 public:
  // One flag per si item of the table, in document order, so an item's index is its position here.
  std::vector<bool> rich;
  void startElement(const XmlElement& e) override {
    ++depth_;
    bool sml = e.name.ns == SPREADSHEETML_NS;
    // The flag is reset at each depth-2 element, so runs under anything but si mark nothing; only
    // r directly under an si counts.
    if (depth_ == 2) {
      inItem_ = sml && e.name.local == "si";
      if (inItem_) rich.push_back(false);
    } else if (depth_ == 3 && inItem_ && sml && e.name.local == "r") {
      rich.back() = true;
    }
  }
  void endElement(const XmlName&, std::size_t, std::size_t) override { --depth_; }
  void text(std::string_view) override {}

 private:
  int depth_ = 0;
  bool inItem_ = false;
};

// In the second pass, items in state Converted are rewritten in place through item_. Items that
// are the source of a converted copy are also written through copy_ into copyOut_. The captured
// copy texts are put after the last source item.
class TableWriter : public XmlHandler {
 public:
  TableWriter(std::string_view text, const std::vector<SharedStrings::State>& state,
              const std::vector<SharedStrings::Copy>& copies, std::size_t sourceItems,
              std::string_view id, std::string_view family)
      : out_(text),
        text_(text),
        state_(state),
        sourceItems_(sourceItems),
        item_(id, family),
        copy_(id, family),
        copyOut_(text, XmlOutput::Room::AsWritten) {
    // copiesOf_ groups copy indices by source item and kind, so one captured text fills every copy
    // of that item and kind.
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const auto& c = copies[i];
      (c.converted ? convertedSources_ : originalSources_).insert(c.source);
      copiesOf_[{c.source, c.converted}].push_back(i);
    }
    copyTexts_.resize(copies.size());
  }

  void startElement(const XmlElement& e) override {
    if (inItem_ || inCopy_) {
      if (inItem_) item_.startElement(e);
      if (inCopy_) copy_.startElement(e);
      ++itemDepth_;
      return;
    }
    ++depth_;
    if (depth_ == 1) {
      // The root's uniqueCount is rewritten, when present, to the item count after copying: 10
      // source items and 2 copies give 12.
      if (e.plain("uniqueCount")) {
        std::string count = std::to_string(state_.size());
        const AttributeSetting unique[] = {{"", "uniqueCount", count}};
        out_.copyTo(e.begin);
        out_.skipTo(e.end);
        out_.text() += startTag(e, unique, scope, "x", e.selfClosing);
      }
      return;
    }
    if (depth_ != 2 || e.name.ns != SPREADSHEETML_NS || e.name.local != "si") return;
    int k = next_++;
    current_ = k;
    itemBegin_ = e.begin;
    itemDepth_ = 1;
    if (state_[k] == SharedStrings::State::Converted) {
      inItem_ = true;
      item_.begin(out_, scope);
      item_.startElement(e);
    }
    if (convertedSources_.count(k)) {
      inCopy_ = true;
      copyOut_.skipTo(e.begin);
      copy_.begin(copyOut_, scope);
      copy_.startElement(e);
    }
    if (inItem_ || inCopy_) return;
    // Neither rewrite applies, so no inner events are forwarded for this item and its depth count
    // returns to zero.
    --itemDepth_;
  }

  void endElement(const XmlName&, std::size_t begin, std::size_t end) override {
    if (inItem_ || inCopy_) {
      // Inner elements only lower the count. The item's own end tag brings it to zero, and then a
      // converted copy's markup is taken from copyOut_.
      bool closes = --itemDepth_ == 0;
      if (inItem_) item_.endElement(begin, end);
      if (inCopy_) copy_.endElement(begin, end);
      if (!closes) return;
      if (inCopy_) {
        copyOut_.copyTo(end);
        keep(current_, true, copyOut_.take());
      }
      inItem_ = inCopy_ = false;
    }
    // Inner elements of a forwarded item never raised depth_, so the item's own end arrives here
    // at depth 2. An unconverted copy takes the source's bytes unchanged.
    if (depth_ == 2 && current_ >= 0) {
      if (originalSources_.count(current_)) {
        keep(current_, false, std::string(text_.substr(itemBegin_, end - itemBegin_)));
      }
      // The copies go right after the last source item.
      if (static_cast<std::size_t>(current_) + 1 == sourceItems_) {
        out_.copyTo(end);
        for (auto& t : copyTexts_) out_.text() += t;
      }
      current_ = -1;
    }
    --depth_;
  }

  void text(std::string_view decoded) override {
    if (inItem_) item_.text(decoded);
    if (inCopy_) copy_.text(decoded);
  }

  std::string finish() { return out_.finish(); }
  NamespaceScope scope;

 private:
  void keep(int source, bool converted, std::string text) {
    for (std::size_t i : copiesOf_[{source, converted}]) copyTexts_[i] = text;
  }

  XmlOutput out_;
  std::string_view text_;
  const std::vector<SharedStrings::State>& state_;
  std::size_t sourceItems_;
  std::set<int> convertedSources_, originalSources_;
  std::map<std::pair<int, bool>, std::vector<std::size_t>> copiesOf_;
  std::vector<std::string> copyTexts_;
  StringItem item_, copy_;
  XmlOutput copyOut_;
  int depth_ = 0, itemDepth_ = 0, next_ = 0, current_ = -1;
  std::size_t itemBegin_ = 0;
  bool inItem_ = false, inCopy_ = false;
};

}  // namespace

// The first pass only learns how many items there are and which are rich; every item starts
// untouched.
SharedStrings::SharedStrings(std::string text, std::string id, std::string family)
    : text_(std::move(text)), id_(std::move(id)), family_(std::move(family)) {
  ItemScan scan;
  NamespaceScope scope;
  streamXml(text_, kWorkbookInvalidXml, scan, scope);
  rich_ = std::move(scan.rich);
  sourceItems_ = rich_.size();
  state_.assign(sourceItems_, State::Untouched);
}

// With 5 source items the first append returns 5. Appending again from item 5 takes
// copies_[0].source, so copies never chain. The copy inherits its source's richness.
int SharedStrings::append(int item, bool converted) {
  // A copy of a copy is a copy of its source item.
  int source =
      static_cast<std::size_t>(item) < sourceItems_ ? item : copies_[item - sourceItems_].source;
  copies_.push_back({source, converted});
  state_.push_back(converted ? State::Converted : State::Pinned);
  rich_.push_back(rich_[source]);
  changed_ = true;
  return static_cast<int>(state_.size()) - 1;
}

// An untouched item is converted in place. A pinned one, which an unconverted cell needs as it is,
// gets one converted copy, made once and reused through convertedCopy_. rich tells whether the
// item used has runs.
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

// This mirrors forConvertedCell: an untouched item is pinned as it is, and a converted one gets a
// single unconverted copy, reused through originalCopy_.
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

std::string SharedStrings::write() const {
  TableWriter writer(text_, state_, copies_, sourceItems_, id_, family_);
  streamXml(text_, kWorkbookInvalidXml, writer, writer.scope);
  return writer.finish();
}

}  // namespace qarvo
