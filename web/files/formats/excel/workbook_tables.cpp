// A workbook's tables and the new names of their columns. A table names each column after its
// header cell, and formulas name the columns in turn: a header cell is converted only together
// with its column's name and every reference to it. A column whose header cell does not hold its
// name as text keeps both; a table whose new names would collide (they are unique per table,
// whatever the case) keeps every header as it was, and its totals labels with them.
#include <set>

#include "engine/engine.h"
#include "files/formats/entry_text.h"
#include "files/formats/excel/formula_text.h"
#include "files/formats/excel/string_item.h"
#include "files/formats/excel/workbook.h"
#include "files/formats/ooxml_names.h"
#include "files/formats/segments.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// Also used for definedName. Only the SpreadsheetML namespace matches.
bool isTableElement(const XmlElement& e, std::string_view local) {
  return e.name.ns == kSpreadsheetMlNs && e.name.local == local;
}

// Parses a plain decimal count. A missing or empty value, or any non-digit including a sign, gives
// otherwise, and checking n before each digit keeps the int from overflowing: "2" gives 2, while
// "", "-1" or twelve digits give otherwise.
int count(std::optional<std::string_view> v, int otherwise) {
  if (!v) return otherwise;
  int n = 0;
  for (char c : *v) {
    if (c < '0' || c > '9' || n > 1000000) return otherwise;
    n = n * 10 + (c - '0');
  }
  return v->empty() ? otherwise : n;
}

class TableScan : public XmlHandler {
 public:
  explicit TableScan(WorkbookTable& table) : table_(table) {}
  bool valid = false;
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth == 1 && isTableElement(e, "table")) {
      // A table is used only if its ref parses as a range. displayName is preferred over name; a
      // missing headerRowCount means one header row, and a missing totalsRowCount means none.
      valid = parseRange(e.plain("ref").value_or(""), table_.range);
      table_.name = std::string(e.plain("displayName").value_or(e.plain("name").value_or("")));
      table_.headerRows = count(e.plain("headerRowCount"), 1);
      table_.totalsRows = count(e.plain("totalsRowCount"), 0);
    } else if (e.depth == 3 && isTableElement(e, "tableColumn")) {
      // Column j is later paired with the range's column left + j, and TablePartWriter counts
      // tableColumn elements the same way.
      table_.columns.emplace_back(e.plain("name").value_or(""));
    }
    return 0;
  }

 private:
  WorkbookTable& table_;
};

// The name a header cell's text converts to, as its cell will show it.
FileResult<std::string> convertedName(const std::vector<std::string>& runs, std::string_view id) {
  // Runs are decoded and passed to convertSegments as one list, then encoded again and joined into
  // the single text the header cell will show.
  std::vector<std::string> decoded;
  for (const auto& r : runs) decoded.push_back(decodeCellText(r));
  auto converted = convertSegments(decoded, id);
  if (!converted) return FileError{converted.failure().message};
  std::string out;
  for (const auto& c : *converted) out += encodeCellText(c);
  return out;
}

std::string joined(const std::vector<std::string>& runs) {
  std::string out;
  for (const auto& r : runs) out += r;
  return out;
}

// Decides the new names of one table from its header cells.
FileStatus renameTable(WorkbookTable& t, const std::vector<StoredCell*>& headers,
                       std::string_view id) {
  // Only a table with one header row and one column entry per range column is renamed; otherwise
  // t.renamed stays empty and every header is kept.
  if (t.headerRows != 1 || t.columns.size() != headers.size()) return {};
  std::map<std::size_t, std::string> renamed;
  std::set<std::string> names;
  for (std::size_t j = 0; j < t.columns.size(); ++j) {
    const StoredCell* cell = headers[j];
    std::string name = t.columns[j];
    // A header converts only when the cell is text and its joined runs equal the column name
    // exactly; a converted name that is empty or unchanged keeps the old one.
    if (cell && cell->text && joined(cell->runs) == name) {
      auto to = convertedName(cell->runs, id);
      if (!to) return std::move(to).failure();
      if (!to->empty() && *to != name) {
        renamed[j] = *to;
        name = std::move(*to);
      }
    }
    // Final names, renamed or not, must be unique ignoring case. On any collision the function
    // returns before t.renamed is set, so two headers converting to the same text leave the whole
    // table as it was.
    if (!names.insert(foldCase(name)).second) return {};
  }
  t.renamed = std::move(renamed);
  return {};
}

}  // namespace

FileResult<WorkbookTables> readWorkbookTables(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::vector<std::string>& sheets, const SharedStrings* strings, std::string_view id,
    const std::set<std::string>& keepNames,
    const std::map<std::string, std::vector<CellRange>>& keepRanges, InflateBudget& budget) {
  // For each sheet: read its table parts, read those tables' header cells in one pass over the
  // sheet, resolve shared-string cells, then decide renames. Tables read by a pivot are never
  // renamed.
  WorkbookTables out;
  auto text = [&](const std::string& path) {
    return readEntryText(archive, archive.entries[index.at(path)], budget);
  };
  for (const auto& sheet : sheets) {
    std::vector<WorkbookTable> here;
    auto rels = readRelationships(archive, index, sheet, budget, kWorkbookInvalidXml);
    if (!rels) return std::move(rels).failure();
    for (const auto& rel : *rels) {
      if (rel.external || !typeEndsWith(rel, "/table") || !index.count(rel.target)) continue;
      WorkbookTable t;
      t.path = rel.target;
      t.sheet = sheet;
      TableScan scan(t);
      NamespaceScope scope;
      auto part = text(rel.target);
      if (!part) return std::move(part).failure();
      if (auto parsed = streamXml(*part, kWorkbookInvalidXml, scan, scope); !parsed)
        return std::move(parsed).failure();
      if (scan.valid) here.push_back(std::move(t));
    }
    // A sheet without valid tables is not read for cells.
    if (here.empty()) continue;
    std::vector<CellRange> headerRows;
    for (const auto& t : here) {
      // Only the top row is read, since only a table with a single header row is ever renamed.
      if (t.headerRows > 0)
        headerRows.push_back({t.range.top, t.range.left, t.range.top, t.range.right});
    }
    auto sheetText = text(sheet);
    if (!sheetText) return std::move(sheetText).failure();
    auto read = storedCellTexts(*sheetText, headerRows);
    if (!read) return std::move(read).failure();
    auto& stored = *read;
    // Shared items are read for the header cells that show one.
    std::set<int> items;
    for (const auto& [point, cell] : stored) {
      // A shared cell stores its item index as its single run, so run "17" names item 17; only the
      // items shown by header cells are fetched.
      if (cell.text && cell.shared && cell.runs.size() == 1) {
        items.insert(std::atoi(cell.runs[0].c_str()));
      }
    }
    std::map<int, std::vector<std::string>> itemTexts;
    if (strings && !items.empty()) {
      auto found = strings->itemTexts(items);
      if (!found) return std::move(found).failure();
      itemTexts = std::move(*found);
    }
    for (auto& [point, cell] : stored) {
      if (!cell.text || !cell.shared) continue;
      auto it =
          cell.runs.size() == 1 ? itemTexts.find(std::atoi(cell.runs[0].c_str())) : itemTexts.end();
      // A shared cell whose item is not found, or that comes with no string table, is treated as
      // not text, so its column keeps its name.
      if (it == itemTexts.end()) {
        cell.text = false;
      } else {
        cell.runs = it->second;
      }
    }
    for (auto& t : here) {
      std::vector<StoredCell*> headers;
      // headers[j] is the top-row cell at column left + j, or null where the sheet stores no cell
      // there.
      for (std::int64_t c = t.range.left; c <= t.range.right; ++c) {
        auto it = stored.find({t.range.top, c});
        headers.push_back(it == stored.end() ? nullptr : &it->second);
      }
      // A table keeps its names when a pivot reads it by name, or when a pivot range on this sheet
      // contains its header row and overlaps its columns.
      bool pivotReads = keepNames.count(foldCase(t.name)) > 0;
      if (auto pivots = keepRanges.find(sheet); pivots != keepRanges.end()) {
        for (const auto& p : pivots->second) {
          pivotReads = pivotReads || (p.top <= t.range.top && p.bottom >= t.range.top &&
                                      p.left <= t.range.right && p.right >= t.range.left);
        }
      }
      if (!pivotReads) {
        if (auto renamed = renameTable(t, headers, id); !renamed)
          return std::move(renamed).failure();
      }
      auto& kept = out.kept[sheet];
      const CellRange& r = t.range;
      if (t.renamed.empty()) {
        // As it was: the header rows and the totals rows keep their text.
        if (t.headerRows > 0) kept.push_back({r.top, r.left, r.top + t.headerRows - 1, r.right});
        // Example: a range of rows 5 to 20 with one header row and one totals row keeps rows 5 and
        // 20 across the table's columns.
        if (t.totalsRows > 0)
          kept.push_back({r.bottom - t.totalsRows + 1, r.left, r.bottom, r.right});
        continue;
      }
      // With renames, only unrenamed columns' headers are kept, and totals rows are left to
      // convert along with their labels. Renames are keyed by the folded table name and the folded
      // old column name.
      auto& columns = out.renames[foldCase(t.name)];
      for (std::size_t j = 0; j < t.columns.size(); ++j) {
        auto found = t.renamed.find(j);
        std::int64_t col = r.left + static_cast<std::int64_t>(j);
        if (found == t.renamed.end()) {
          kept.push_back({r.top, col, r.top, col});
        } else {
          columns[foldCase(t.columns[j])] = found->second;
        }
      }
    }
    // Every valid table is listed, renamed or not.
    for (auto& t : here) out.tables.push_back(std::move(t));
  }
  return out;
}

}  // namespace qarvo

namespace qarvo {
namespace {

// A table part with its columns' new names, its totals labels converted alongside, and the
// formulas of its columns renamed.
class TablePartWriter : public XmlHandler {
 public:
  TablePartWriter(std::string_view text, const WorkbookTable& table, const ColumnRenames& renames,
                  std::string_view id)
      : out_(text), table_(table), renames_(renames), id_(id) {}

  XmlMark startElement(const XmlElement& e) override {
    // Each tableColumn is numbered in document order, matching the indexes TableScan gave the
    // columns.
    if (e.depth == 3 && isTableElement(e, "tableColumn")) {
      auto found = table_.renamed.find(column_++);
      std::vector<AttributeSetting> settings;
      if (found != table_.renamed.end()) settings.push_back({"", "name", found->second});
      auto label = e.plain("totalsRowLabel");
      // Totals labels are converted only in tables that have renames, because only then are their
      // totals rows left out of the kept cells.
      if (label && !table_.renamed.empty()) {
        auto converted = convertTextUtf8(decodeCellText(*label), id_);
        if (!converted) {
          // Marked kOther so that this column's formulas are not collected.
          out_.refuse(FileError{converted.failure().message});
          return kOther;
        }
        label_ = encodeCellText(*converted);
        settings.push_back({"", "totalsRowLabel", label_});
      }
      // Only a column with a new name or label has its start tag rewritten; the others are copied
      // as they were.
      if (!settings.empty()) {
        out_.copyTo(e.begin);
        out_.skipTo(e.end);
        out_.text() += startTag(e, settings, scope, "x", e.selfClosing);
        changed_ = true;
      }
      return kColumn;
    }
    // Column formulas are collected by formula_ and rewritten at their end against the rename map,
    // with this table's name given as context.
    if (e.parentMark == kColumn &&
        (isTableElement(e, "calculatedColumnFormula") || isTableElement(e, "totalsRowFormula"))) {
      formula_.start(out_, e);
      return kFormula;
    }
    return kOther;
  }
  void endElement(const XmlEnd& e) override {
    if (e.mark == kFormula && formula_.end(out_, e, renames_, table_.name)) changed_ = true;
  }
  void text(std::string_view decoded, XmlMark enclosing) override {
    if (enclosing == kFormula) formula_.text(decoded);
  }
  // The caller in the conversion replaces the part only when text comes back.
  FileResult<std::optional<std::string>> finish() { return changedOutput(out_, changed_); }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  enum Mark : XmlMark { kOther, kColumn, kFormula };
  XmlOutput out_;
  const WorkbookTable& table_;
  const ColumnRenames& renames_;
  std::string_view id_;
  std::size_t column_ = 0;
  std::string label_;
  FormulaText formula_;
  bool changed_ = false;
};

// The workbook part with the formulas of its defined names renamed.
class DefinedNamesWriter : public XmlHandler {
 public:
  DefinedNamesWriter(std::string_view text, const ColumnRenames& renames)
      : out_(text), renames_(renames) {}
  XmlMark startElement(const XmlElement& e) override {
    // A definedName at any depth is taken. Its text is a formula rewritten like a table's, but
    // with an empty table name.
    if (!isTableElement(e, "definedName")) return 0;
    formula_.start(out_, e);
    return 1;
  }
  void endElement(const XmlEnd& e) override {
    if (e.mark == 1 && formula_.end(out_, e, renames_, "")) changed_ = true;
  }
  void text(std::string_view decoded, XmlMark enclosing) override {
    if (enclosing == 1) formula_.text(decoded);
  }
  FileResult<std::optional<std::string>> finish() { return changedOutput(out_, changed_); }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  XmlOutput out_;
  const ColumnRenames& renames_;
  FormulaText formula_;
  bool changed_ = false;
};

}  // namespace

FileResult<std::optional<std::string>> rewriteTablePart(std::string_view text,
                                                        const WorkbookTable& table,
                                                        const ColumnRenames& renames,
                                                        std::string_view id) {
  TablePartWriter writer(text, table, renames, id);
  // The part is streamed once; on a parse failure only the error is returned.
  if (auto parsed = streamXml(text, kWorkbookInvalidXml, writer, writer.scope); !parsed)
    return std::move(parsed).failure();
  return writer.finish();
}

FileResult<std::optional<std::string>> renameInDefinedNames(std::string_view workbookText,
                                                            const ColumnRenames& renames) {
  DefinedNamesWriter writer(workbookText, renames);
  // The whole workbook part is streamed so that every defined name is seen; only the error is
  // returned if parsing fails.
  if (auto parsed = streamXml(workbookText, kWorkbookInvalidXml, writer, writer.scope); !parsed)
    return std::move(parsed).failure();
  return writer.finish();
}

}  // namespace qarvo
