// The pieces of the workbook conversion, which patches a package in place: relationships and
// part paths, the style sheet that gains the converted cells' formats, the shared string table,
// the cell texts' escapes, and the walk over one worksheet.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/xml_document.h"
#include "files/zip_archive.h"

namespace qarvo {

inline constexpr const char* kWorkbookInvalidXml = "The Excel workbook contains invalid XML.";

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // the part's path inside the package, for internal targets
  bool external = false;
};

std::string relationshipsPathFor(std::string_view part);
std::string resolvePartTarget(std::string_view sourcePart, std::string_view target);
bool typeEndsWith(const Relationship& r, std::string_view tail);
// Reads the relationships of a part; a part without them has none.
std::vector<Relationship> readRelationships(const ZipArchive& archive,
                                            const std::map<std::string, std::size_t>& index,
                                            std::string_view part, InflateBudget& budget);

// A cell text as shown: the _xHHHH_ escapes of the stored form decoded, and back.
std::string decodeCellText(std::string_view stored);
std::string encodeCellText(std::string_view shown);

// Converts a shared string item or an inline string in place; answers whether it is rich text
// (runs with fonts of their own) rather than one plain text.
bool convertStringItem(pugi::xml_node item, std::string_view id, std::string_view family);

class WorkbookStyles {
 public:
  explicit WorkbookStyles(std::unique_ptr<XmlPart> part);
  // The format a converted plain text cell takes instead of `format`.
  int textCellFormat(int format, std::string_view family);
  bool changed() const { return changed_; }
  std::string serialize() const;

 private:
  int addUnique(pugi::xml_node list, std::vector<pugi::xml_node>& items,
                std::map<std::string, int>& seen, pugi::xml_node candidate);
  std::unique_ptr<XmlPart> part_;
  pugi::xml_node fontList_, formatList_;
  std::vector<pugi::xml_node> fonts_, formats_;
  std::map<std::string, int> seenFonts_, seenFormats_;
  std::map<int, int> converted_;
  bool changed_ = false;
};

class SharedStrings {
 public:
  SharedStrings(std::unique_ptr<XmlPart> part, std::function<std::unique_ptr<XmlPart>()> reread,
                std::string id, std::string family);
  // The item a converted cell shows, converting it on first use; rich tells its kind.
  int forConvertedCell(int item, bool& rich);
  // The item that still holds the source text for a cell that is not converted.
  int forUnconvertedCell(int item);
  bool valid(int item) const { return item >= 0 && item < static_cast<int>(items_.size()); }
  bool changed() const { return changed_; }
  std::string serialize();

 private:
  enum class State : unsigned char { Untouched, Converted, Pinned };
  int append(pugi::xml_node source);
  std::unique_ptr<XmlPart> part_;
  std::function<std::unique_ptr<XmlPart>()> reread_;
  std::unique_ptr<XmlPart> original_;
  std::string id_, family_;
  pugi::xml_node table_;
  std::vector<pugi::xml_node> items_;
  std::vector<State> state_;
  std::vector<bool> rich_;
  std::map<int, int> convertedCopy_, originalCopy_;
  bool changed_ = false;
};

// Converts the text cells of one worksheet; answers whether the worksheet itself changed.
bool convertWorksheet(XmlPart& sheet, const std::vector<Relationship>& relationships,
                      SharedStrings* strings, WorkbookStyles* styles, std::string_view id,
                      std::string_view family);

}  // namespace qarvo
