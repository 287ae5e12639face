// The pieces of the workbook conversion, which patches a package in place: the style sheet that
// gains the converted cells' formats, the shared string table, and the worksheets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/formats/cell_ranges.h"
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

// The cells of a sheet's tables that must keep their text: header rows and totals rows.
FileResult<std::vector<CellRange>> tableHeaderRanges(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::vector<Relationship>& sheetRelationships, InflateBudget& budget);

// Converts the text cells of one worksheet, except those in `kept`; answers the new part, or
// nothing when nothing in it changed.
FileResult<std::optional<std::string>> convertWorksheet(
    std::string_view text, const std::vector<Relationship>& relationships,
    const std::vector<CellRange>& kept, SharedStrings* strings, WorkbookStyles* styles,
    std::string_view id, std::string_view family);

}  // namespace qarvo
