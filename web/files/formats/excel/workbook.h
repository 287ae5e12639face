// The pieces of the workbook conversion, which patches a package in place: the style sheet that
// gains the converted cells' formats, the shared string table, and the worksheets.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/formats/excel/cell_ranges.h"
#include "files/formats/excel/structured_references.h"
#include "files/formats/file_formats.h"
#include "files/formats/relationships.h"
#include "files/zip/zip_archive.h"

namespace qarvo {

inline constexpr const char* kWorkbookInvalidXml = fileFormat(FormatKind::Workbook).invalidXml;

// The style sheet: its fonts and cell formats learnt when it is read, the formats converted text
// cells need added as the sheets ask for them, and the part written at the end with the new
// entries appended. Source formats are never edited: other cells that share one keep it.
class WorkbookStyles {
 public:
  WorkbookStyles(std::string text, std::string_view family);
  // Refused when the part could not be read; nothing else is then to be asked of it.
  const FileStatus& status() const { return status_; }
  // The format a converted plain text cell takes instead of `format`.
  int textCellFormat(int format);
  bool changed() const { return fonts_.size() > sourceFonts_ || formats_.size() > sourceFormats_; }
  FileResult<std::string> write() const;

  struct Font {
    std::string text;        // the element as written
    std::string withFamily;  // the same, naming the output family
  };
  struct Format {
    std::string text;
    std::string tagName, rest;  // the element's name, and all after its start tag
    std::vector<std::pair<std::string, std::string>> attributes;  // as written, names qualified
    int fontId = 0;
  };

 private:
  int addUnique(std::vector<std::string>& texts, std::unordered_map<std::string, int>& seen,
                std::string candidate);
  std::string text_;
  std::string family_;
  FileStatus status_;
  bool hasFontList_ = false, hasFormatList_ = false;
  std::string newFont_;  // a font holding only the family
  std::vector<Font> fontSources_;
  std::vector<std::string> fonts_;
  std::vector<Format> formats_;
  std::vector<std::string> formatTexts_;
  std::size_t sourceFonts_ = 0, sourceFormats_ = 0;
  std::unordered_map<std::string, int> seenFonts_, seenFormats_;
  std::map<int, int> converted_;
};

// The shared string table: an item is converted where it stands unless a cell that stays
// unconverted needs the source text; then the two texts are kept as two items and the cells
// point at the one they show. Items are learnt when it is read and converted when it is written.
class SharedStrings {
 public:
  SharedStrings(std::string text, std::string id, std::string family);
  // Refused when the part could not be read; nothing else is then to be asked of it.
  const FileStatus& status() const { return status_; }
  // The item a converted cell shows; rich tells whether it is rich text.
  int forConvertedCell(int item, bool& rich);
  // The item that still holds the source text for a cell that is not converted.
  int forUnconvertedCell(int item);
  // Whether the source's table holds the item: the items appended after it are never what a
  // cell's index named.
  bool valid(long long item) const {
    return item >= 0 && static_cast<std::size_t>(item) < sourceItems_;
  }
  // The index to write for an index past the source's items, so that it still names no item
  // when the copies (at most one per source item) stand after them.
  long long stillMissing(long long item) const {
    const auto n = static_cast<long long>(sourceItems_);
    return item < 2 * n ? item + n : item;
  }
  bool changed() const { return changed_; }
  FileResult<std::string> write() const;
  // The stored texts of these items, run by run (one text for a plain item).
  FileResult<std::map<int, std::vector<std::string>>> itemTexts(const std::set<int>& items) const;

  enum class State : unsigned char { Untouched, Converted, Pinned };
  struct Copy {
    int source;
    bool converted;
  };

 private:
  int append(int source, bool converted);
  std::string text_;
  std::string id_, family_;
  FileStatus status_;
  std::size_t sourceItems_ = 0;
  std::vector<State> state_;
  std::vector<bool> rich_;
  std::vector<Copy> copies_;  // the items after the source's, in order
  std::map<int, int> convertedCopy_, originalCopy_;
  bool changed_ = false;
};

// What a workbook without a style part gains: the part, and the two parts that name it.
struct StylePartAddition {
  std::string stylesPath, stylesText;
  std::string relationshipsPath, relationshipsText;
  std::string contentTypesPath, contentTypesText;
};
// Nothing when the package lacks the parts that would name a new one.
FileResult<std::optional<StylePartAddition>> addStylePart(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::string& workbookPath, InflateBudget& budget);

// A sheet of the workbook: the name formulas and pivot caches know it by, and its part.
struct NamedSheet {
  std::string name, path;
};
// Per sheet part, the header rows of the ranges the pivot caches (at cachePaths) read there,
// which must keep their text; the sources named instead (tables), folded, go to namedSources.
FileResult<std::map<std::string, std::vector<CellRange>>> pivotSourceHeaders(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::vector<std::string>& cachePaths, const std::vector<NamedSheet>& sheets,
    std::set<std::string>& namedSources, InflateBudget& budget);

// A table of a sheet: its columns' names, and the new names of the columns that are renamed.
struct WorkbookTable {
  std::string path, sheet, name;
  CellRange range;
  int headerRows = 1, totalsRows = 0;
  std::vector<std::string> columns;
  std::map<std::size_t, std::string> renamed;  // by column index
};
struct WorkbookTables {
  std::vector<WorkbookTable> tables;
  ColumnRenames renames;
  // Per sheet part, the table cells that keep their text.
  std::map<std::string, std::vector<CellRange>> kept;
};
// The tables of the sheets, each renamed where its header cells convert, except those named in
// `keepNames` (folded) or whose header row meets a range of `keepRanges` (per sheet part): a
// pivot cache reads them by their header texts.
FileResult<WorkbookTables> readWorkbookTables(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::vector<std::string>& sheets, const SharedStrings* strings, std::string_view id,
    const std::set<std::string>& keepNames,
    const std::map<std::string, std::vector<CellRange>>& keepRanges, InflateBudget& budget);
// A table part with its new column names, totals labels and renamed formulas; nothing when
// nothing in it changes.
FileResult<std::optional<std::string>> rewriteTablePart(std::string_view text,
                                                        const WorkbookTable& table,
                                                        const ColumnRenames& renames,
                                                        std::string_view id);
// The workbook part with its defined names' formulas renamed; nothing when none names a column.
FileResult<std::optional<std::string>> renameInDefinedNames(std::string_view workbookText,
                                                            const ColumnRenames& renames);

// A cell's text as stored: for a text cell without a formula, its runs' texts (one for a plain
// text), or for a shared one the index of its item as the one text.
struct StoredCell {
  bool text = false, shared = false;
  std::vector<std::string> runs;
};
FileResult<std::map<std::pair<std::int64_t, std::int64_t>, StoredCell>> storedCellTexts(
    std::string_view sheet, const std::vector<CellRange>& ranges);

// The formulas of one sheet: the columns renamed, and the tables that stand on it (a reference
// without a table's name inside one of them names that table).
struct SheetFormulas {
  const ColumnRenames* renames = nullptr;
  std::vector<const WorkbookTable*> tables;
};

// Converts the text cells of one worksheet, except those in `kept`; answers the new part, or
// nothing when nothing in it changed.
FileResult<std::optional<std::string>> convertWorksheet(
    std::string_view text, const std::vector<Relationship>& relationships,
    const std::vector<CellRange>& kept, const SheetFormulas& formulas, SharedStrings* strings,
    WorkbookStyles* styles, std::string_view id, std::string_view family);

}  // namespace qarvo
