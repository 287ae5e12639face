// One worksheet: its text cells converted, except cells covered by a merged range (their text
// lives in the range's first cell), formulas and their results, and cells linked to an outside
// target. The ranges come after the cells in a sheet, so a first reading learns them and where
// each cell stands; the second writes the sheet.
#include <climits>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "engine/engine.h"
#include "files/formats/excel/cell_ranges.h"
#include "files/formats/excel/formula_text.h"
#include "files/formats/excel/string_item.h"
#include "files/formats/excel/workbook.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// Reads the leading decimal digits with strtoll and turns anything that is not above zero into 0.
// For example, "12abc" gives 12, while "-3", "0" and "" all give 0.
std::int64_t positiveNumber(std::string_view s) {
  std::string text(s);
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return v > 0 ? v : 0;
}

// The marks both readings give: every element inside a cell has one other than kOutside.
enum SheetMark : XmlMark { kOutside, kCell, kInCell, kValue, kInline, kFormula = kInline + 2 };

// The rows and cells as both readings number them; an element named c inside a cell is no cell.
class CellWalk {
 public:
  // Answers whether e starts a cell; then point() is where it stands.
  bool enter(const XmlElement& e) {
    // Only SpreadsheetML elements move the counters; rows and cells in any other namespace are
    // neither numbered nor reported.
    if (e.name.ns != kSpreadsheetMlNs) return false;
    if (e.name.local == "row") {
      // A row with a usable r takes that number. One without it follows the previous row: after
      // row 4, a row lacking r is row 5. The column goes back to 0, so the row's first cell
      // without a reference is column 1.
      std::int64_t r = positiveNumber(e.plain("r").value_or(""));
      row_ = r > 0 ? r : row_ + 1;
      col_ = 0;
    } else if (e.name.local == "c" && e.parentMark == kOutside) {
      // A cell whose parent is anything but kOutside is nested in another cell and is not counted.
      std::int64_t r = 0, c = 0;
      // A parsed reference sets both row and column, and later cells without one count on from
      // that column. For example, in row 3, "D3" followed by a bare c stands at (3, 5). The row
      // then comes from the reference, not from row_.
      if (parseCellRef(e.plain("r").value_or(""), r, c)) {
        col_ = c;
      } else {
        r = row_;
        col_ = col_ + 1;
      }
      point_ = {r, col_};
      return true;
    }
    return false;
  }
  CellPoint point() const { return point_; }

 private:
  // row_ is the current row's number and col_ the last cell's column; both start at 0 before the
  // first row.
  std::int64_t row_ = 0, col_ = 0;
  CellPoint point_;
};

// What the first reading learns of each cell.
struct CellFacts {
  // Cleared at each value element, so it holds only the last one's text.
  std::string value;  // the text of its last value element
  bool hasValue = false, hasInline = false, inlineRich = false, formula = false;
  // How many value and inline-string elements the cell has. The writer counts again to find the
  // last of each, the one these facts describe.
  int values = 0, inlines = 0;
};

// The first reading. Cells get consecutive indexes in document order, with one entry in cells and
// points per index. The writer numbers its cells with its own counter and must reach the same
// indexes.
class SheetScan : public XmlHandler {
 public:
  // Only the ids of external relationships are kept; a hyperlink naming an internal one is not
  // recorded.
  explicit SheetScan(const std::vector<Relationship>& relationships) {
    for (const auto& r : relationships) {
      if (r.external) outside_.insert(r.id);
    }
  }

  XmlMark startElement(const XmlElement& e) override {
    if (walk_.enter(e)) {
      cells.emplace_back();
      points.push_back(walk_.point());
      return kCell;
    }
    // The text of a value is all the text below it.
    XmlMark mark = e.parentMark == kValue ? kValue : e.parentMark == kOutside ? kOutside : kInCell;
    // A run inside the inline string makes it rich. inlineRich is reset at each is, so only the
    // last inline string counts.
    if (e.parentMark == kInline && e.name.ns == kSpreadsheetMlNs && e.name.local == "r") {
      cells.back().inlineRich = true;
    }
    if (e.name.ns != kSpreadsheetMlNs) return mark;
    std::string_view local = e.name.local;
    // value, inline-string and formula elements count only as direct children of a cell.
    if (e.parentMark == kCell) {
      CellFacts& cell = cells.back();
      if (local == "v") {
        cell.hasValue = true;
        ++cell.values;
        cell.value.clear();
        mark = kValue;
      } else if (local == "is") {
        cell.hasInline = true;
        ++cell.inlines;
        cell.inlineRich = false;
        mark = kInline;
      } else if (local == "f") {
        cell.formula = true;
        std::string_view kind = e.plain("t").value_or("");
        CellRange r;
        // Cells in the ref of an array or dataTable formula hold computed results and are left
        // alone later. A ref that does not parse adds no range.
        if ((kind == "array" || kind == "dataTable") && parseRange(e.plain("ref").value_or(""), r))
          formulaResults.push_back(r);
      }
    } else if (local == "mergeCell") {
      CellRange r;
      // mergeCell is read wherever it stands outside a cell's direct children; a range that does
      // not parse is dropped.
      if (parseRange(e.plain("ref").value_or(""), r)) merged.push_back(r);
    } else if (local == "hyperlink") {
      // A hyperlink counts as linking out only when its relationship id names an external
      // relationship and its ref parses.
      std::string_view id = relationshipId(e).value_or("");
      CellRange r;
      if (!id.empty() && outside_.count(std::string(id)) &&
          parseRange(e.plain("ref").value_or(""), r)) {
        linkedOut.push_back(r);
      }
    }
    return mark;
  }

  void text(std::string_view decoded, XmlMark enclosing) override {
    // Text is collected only under kValue marks, which covers every descendant of a value element.
    if (enclosing == kValue) cells.back().value.append(decoded);
  }

  std::vector<CellFacts> cells;
  std::vector<CellPoint> points;
  std::vector<CellRange> merged, linkedOut, formulaResults;

 private:
  std::unordered_set<std::string> outside_;
  CellWalk walk_;
};

// What the second reading does to one cell, decided when its start tag is read.
enum class CellAction : unsigned char { None, SharedIndex, Inline, OwnText };

class SheetWriter : public XmlHandler {
 public:
  SheetWriter(std::string_view text, const SheetScan& scan, std::vector<bool> leftAlone,
              const SheetFormulas& formulas, SharedStrings* strings, WorkbookStyles* styles,
              std::string_view id, std::string_view family)
      : out_(text),
        formulas_(formulas),
        scan_(scan),
        leftAlone_(std::move(leftAlone)),
        strings_(strings),
        styles_(styles),
        id_(id),
        item_(id, family) {}

  XmlMark startElement(const XmlElement& e) override {
    // Every element is walked, as the first reading walked them, so that both number alike.
    bool cell = walk_.enter(e);
    // Inside an open string item, elements go wholly to item_; inside a value they keep kValue, so
    // their text is gathered and their ends are ignored.
    if (StringItem::holds(e.parentMark)) return item_.startElement(e);
    if (e.parentMark == kValue) return kValue;
    if (cell) {
      startCell(e);
      return kCell;
    }
    // This comes before the value and inline-string checks, so a cell's f is taken here whenever
    // there are renames.
    if (holdsFormula(e)) {
      formula_.start(out_, e);
      // Only a cell's own formula is given the table around the cell; conditional-format and
      // validation formulas get the empty name.
      formulaTable_ = e.parentMark == kCell ? tableAt(walk_.point()) : "";
      return kFormula;
    }
    XmlMark mark = e.parentMark == kOutside ? kOutside : kInCell;
    if (e.parentMark != kCell || e.name.ns != kSpreadsheetMlNs) return mark;
    const CellFacts& facts = scan_.cells[cell_];
    // ++values_ counts each v of the cell, and only the last is rewritten, because facts.value and
    // the action came from it. With two v elements, the first passes through unchanged.
    if (e.name.local == "v" && ++values_ == facts.values &&
        (action_ == CellAction::SharedIndex || action_ == CellAction::OwnText)) {
      valueSelfClosing_ = e.selfClosing;
      if (e.selfClosing) {
        // Written open, so that it can hold the new text.
        out_.copyTo(e.begin);
        out_.skipTo(e.end);
        out_.text() += startTag(e, {}, scope, "x", false);
        valueClose_ = closeTag(e.name.qualified());
      } else {
        // The start tag is copied as it stands. The old content is dropped in endElement when the
        // output skips to the end tag.
        out_.copyTo(e.end);
      }
      valueText_.clear();
      return kValue;
    }
    // As with values, only the last is of a cell meant for Inline conversion goes to the string
    // item.
    if (e.name.local == "is" && ++inlines_ == facts.inlines && action_ == CellAction::Inline) {
      return item_.begin(out_, scope);
    }
    return mark;
  }

  void endElement(const XmlEnd& e) override {
    if (e.mark == kFormula) {
      // A formula's end rewrites it with the renamed columns; true means the text changed.
      if (formula_.end(out_, e, *formulas_.renames, formulaTable_)) changed_ = true;
    } else if (StringItem::holds(e.mark)) {
      item_.endElement(e);
    } else if (e.mark == kValue && e.parentMark != kValue) {
      out_.skipTo(e.begin);
      out_.text() += newValue();
      if (valueSelfClosing_) out_.text() += valueClose_;
    }
  }

  void text(std::string_view decoded, XmlMark enclosing) override {
    if (StringItem::holds(enclosing)) item_.text(decoded, enclosing);
    if (enclosing == kValue) valueText_.append(decoded);
    if (enclosing == kFormula) formula_.text(decoded);
  }

  // changed_ tells changedOutput whether anything was rewritten.
  FileResult<std::optional<std::string>> finish() { return changedOutput(out_, changed_); }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  // A cell's formula, a conditional format's or a data validation's, where columns are renamed.
  bool holdsFormula(const XmlElement& e) const {
    // Without renames, no formula element is taken, and all of them pass through untouched.
    if (!formulas_.renames || formulas_.renames->empty() || e.name.ns != kSpreadsheetMlNs) {
      return false;
    }
    std::string_view local = e.name.local, parent = e.parent.local;
    return (local == "f" && e.parentMark == kCell) || (local == "formula" && parent == "cfRule") ||
           ((local == "formula1" || local == "formula2") && parent == "dataValidation");
  }
  // Returns the name of the first table whose range holds the point, bounds included. For example,
  // with rows 2–10 and columns 1–3, the point (10, 3) is inside. It returns "" when no table holds
  // the point.
  std::string_view tableAt(CellPoint p) const {
    for (const auto* t : formulas_.tables) {
      const CellRange& r = t->range;
      if (p.row >= r.top && p.row <= r.bottom && p.col >= r.left && p.col <= r.right)
        return t->name;
    }
    return "";
  }

  void startCell(const XmlElement& e) {
    // next_ numbers cells in the same order as SheetScan, so cell_ indexes the same facts and
    // leftAlone_ entry.
    cell_ = next_++;
    values_ = inlines_ = 0;
    action_ = CellAction::None;
    const CellFacts& facts = scan_.cells[cell_];
    bool leftAlone = leftAlone_[cell_];
    std::string_view type = e.plain("t").value_or("");
    bool giveFont = false;
    if (type == "s" && facts.hasValue && strings_) {
      char* end = nullptr;
      long long item = std::strtoll(facts.value.c_str(), &end, 10);
      // The index must be the whole value, all digits, within 0..INT_MAX. "12 " or "" leave the
      // cell with no action and its style unchanged.
      if (facts.value.empty() || *end != '\0' || item < 0 || item > INT_MAX) return;
      if (!strings_->valid(item)) {
        // A broken index stays broken: it must not come to name an item appended after the
        // source's ones.
        long long missing = strings_->stillMissing(item);
        if (missing != item) {
          shown_ = missing;
          action_ = CellAction::SharedIndex;
          changed_ = true;
        }
        return;
      }
      bool rich = false;
      // A left-alone cell keeps its item's text unconverted, a converted one gets the converted
      // item. Either way the index may move, and a moved index is written in place of the old one.
      shown_ = leftAlone ? strings_->forUnconvertedCell(static_cast<int>(item))
                         : strings_->forConvertedCell(static_cast<int>(item), rich);
      if (shown_ != item) {
        action_ = CellAction::SharedIndex;
        changed_ = true;
      }
      // Only a converted cell whose item is not rich gets the text-cell format.
      giveFont = !leftAlone && !rich;
    } else if (type == "inlineStr" && facts.hasInline && !leftAlone) {
      action_ = CellAction::Inline;
      changed_ = true;
      giveFont = !facts.inlineRich;
    } else if (type == "str" && facts.hasValue && !leftAlone) {
      action_ = CellAction::OwnText;
      changed_ = true;
      giveFont = true;
    }
    if (!giveFont || !styles_) return;
    // A missing s reads as 0. If textCellFormat maps, say, 3 to 7, the start tag is rebuilt with
    // s="7", keeping its self-closing form.
    int format = std::atoi(std::string(e.plain("s").value_or("")).c_str());
    int next = styles_->textCellFormat(format);
    if (next == format) return;
    std::string value = std::to_string(next);
    const AttributeSetting s[] = {{"", "s", value}};
    // Everything before the tag is copied, the old tag is skipped, and the rebuilt one takes its
    // place.
    out_.copyTo(e.begin);
    out_.skipTo(e.end);
    out_.text() += startTag(e, s, scope, "x", e.selfClosing);
    changed_ = true;
  }

  std::string newValue() {
    std::string out;
    if (action_ == CellAction::SharedIndex) {
      out = std::to_string(shown_);
    } else {
      // No space attribute here: the value element takes none.
      LoneHalves halves;
      // halves carries what decodeCellText sets aside, so encodeCellText can put it back around
      // the converted text.
      std::string shown = decodeCellText(valueText_, &halves);
      auto converted = convertTextUtf8(shown, id_);
      if (!converted) {
        // A failed conversion ends the reading with its message, and the value is left empty.
        out_.refuse(FileError{converted.failure().message});
        return out;
      }
      appendEscapedText(out, encodeCellText(*converted, &halves));
    }
    return out;
  }

  XmlOutput out_;
  const SheetFormulas& formulas_;
  FormulaText formula_;
  // A view of a table name held in formulas_.tables, or of "".
  std::string_view formulaTable_;
  const SheetScan& scan_;
  std::vector<bool> leftAlone_;
  SharedStrings* strings_;
  WorkbookStyles* styles_;
  std::string_view id_;
  StringItem item_;
  CellWalk walk_;
  // cell_ is -1 until the first cell starts; values_ and inlines_ count within the current cell.
  int cell_ = -1, next_ = 0, values_ = 0, inlines_ = 0;
  long long shown_ = 0;
  CellAction action_ = CellAction::None;
  bool changed_ = false, valueSelfClosing_ = false;
  std::string valueText_, valueClose_;
};

// The stored texts of the cells in the ranges: one per run of an inline string, the value of a
// text cell of its own, or the index of a shared item.
class StoredTextScan : public XmlHandler {
 public:
  // Only a reference is kept, so the ranges must outlive the scan.
  explicit StoredTextScan(const std::vector<CellRange>& ranges) : ranges_(ranges) {}
  // Keyed by (row, column). A cell is recorded once however many ranges hold it.
  std::map<std::pair<std::int64_t, std::int64_t>, StoredCell> cells;

  XmlMark startElement(const XmlElement& e) override {
    if (walk_.enter(e)) {
      CellPoint p = walk_.point();
      current_ = nullptr;
      for (const auto& r : ranges_) {
        if (p.row >= r.top && p.row <= r.bottom && p.col >= r.left && p.col <= r.right) {
          current_ = &cells[{p.row, p.col}];
          // A cell without t is read as "n". Only s, inlineStr and str count as text; s also marks
          // the item as shared.
          type_ = e.plain("t").value_or("n");
          current_->text = type_ == "s" || type_ == "inlineStr" || type_ == "str";
          current_->shared = type_ == "s";
          break;
        }
      }
      // A cell outside every range gets kInCell with current_ null, so nothing below it is
      // recorded.
      return current_ ? kCell : kInCell;
    }
    if (e.parentMark == kOutside || !current_) return e.parentMark == kOutside ? kOutside : kInCell;
    if (e.name.ns != kSpreadsheetMlNs) return kInCell;
    std::string_view local = e.name.local;
    // A cell with a formula never counts as text, even one of type str.
    if (e.parentMark == kCell && local == "f") current_->text = false;
    if (e.parentMark == kCell && local == "v" && type_ != "inlineStr") {
      // Each value replaces the runs with one empty run, so the last value wins.
      current_->runs.assign(1, "");
      return kValue;
    }
    if (e.parentMark == kCell && local == "is" && type_ == "inlineStr") return kInline;
    if (e.parentMark == kInline && local == "r") return kInlineRun;
    // Each t under the inline string, directly or in a run, adds one run. Two runs with a t each
    // give two entries.
    if ((e.parentMark == kInline || e.parentMark == kInlineRun) && local == "t") {
      current_->runs.emplace_back();
      return kValue;
    }
    return kInCell;
  }

  void text(std::string_view decoded, XmlMark enclosing) override {
    if (enclosing == kValue && current_) current_->runs.back().append(decoded);
  }

 private:
  // Lies between kInline and kFormula (kInline + 2), so it clashes with no shared mark.
  static constexpr XmlMark kInlineRun = kInline + 1;
  const std::vector<CellRange>& ranges_;
  CellWalk walk_;
  StoredCell* current_ = nullptr;
  std::string type_;
};

}  // namespace

FileResult<std::map<std::pair<std::int64_t, std::int64_t>, StoredCell>> storedCellTexts(
    std::string_view text, const std::vector<CellRange>& ranges) {
  StoredTextScan scan(ranges);
  NamespaceScope scope;
  // A part that is not well-formed ends the call with the workbook's invalid-XML failure.
  if (auto parsed = streamXml(text, kWorkbookInvalidXml, scan, scope); !parsed)
    return std::move(parsed).failure();
  return std::move(scan.cells);
}

FileResult<std::optional<std::string>> convertWorksheet(
    std::string_view text, const std::vector<Relationship>& relationships,
    const std::vector<CellRange>& kept, const SheetFormulas& formulas, SharedStrings* strings,
    WorkbookStyles* styles, std::string_view id, std::string_view family) {
  SheetScan scan(relationships);
  {
    NamespaceScope scope;
    if (auto parsed = streamXml(text, kWorkbookInvalidXml, scan, scope); !parsed)
      return std::move(parsed).failure();
  }
  // Each of these vectors is indexed like scan.points, one entry per cell.
  auto covered = coveredByMerge(scan.merged, scan.points);
  auto linked = inAnyRange(scan.linkedOut, scan.points);
  auto results = inAnyRange(scan.formulaResults, scan.points);
  auto keptCells = inAnyRange(kept, scan.points);
  std::vector<bool> leftAlone(scan.cells.size());
  for (std::size_t i = 0; i < scan.cells.size(); ++i) {
    // A cell is left alone if it has a formula, holds a formula's result, or lies under a merge,
    // an outside link or a kept range.
    leftAlone[i] = scan.cells[i].formula || results[i] || covered[i] || linked[i] || keptCells[i];
  }
  // The writer reads scan by reference; scan stays alive until this function returns.
  SheetWriter writer(text, scan, std::move(leftAlone), formulas, strings, styles, id, family);
  if (auto parsed = streamXml(text, kWorkbookInvalidXml, writer, writer.scope); !parsed)
    return std::move(parsed).failure();
  return writer.finish();
}

}  // namespace qarvo
