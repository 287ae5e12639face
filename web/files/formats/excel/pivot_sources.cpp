// The header cells of the ranges that pivot tables read. A pivot cache names its fields after
// those cells and matches them again by text when it is refreshed; converted headers beside a
// cache that keeps the legacy names would give a pivot twice the fields and lose its layout on
// refresh. The header cells keep their text, the rest of the range is converted, and a refresh
// then takes the converted items from the cells.
#include "files/formats/entry_text.h"
#include "files/formats/excel/workbook.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// A cache whose source is a range of a sheet of this workbook.
class CacheSourceScan : public XmlHandler {
 public:
  std::optional<CellRange> range;
  std::string sheet, name;
  XmlMark startElement(const XmlElement& e) override {
    if (e.name.ns != kSpreadsheetMlNs) return 0;
    if (e.depth == 2 && e.name.local == "cacheSource") {
      return e.plain("type").value_or("worksheet") == "worksheet" ? kWorksheetSource : 0;
    }
    if (e.parentMark != kWorksheetSource || e.name.local != "worksheetSource") return 0;
    // A source in another workbook (r:id) is not a range of these cells; one named is a table
    // (or a defined name), whose header cells keep their text with its column names.
    if (relationshipId(e)) return 0;
    name = std::string(e.plain("name").value_or(""));
    auto ref = e.plain("ref");
    auto named = e.plain("sheet");
    CellRange r;
    if (ref && named && parseRange(*ref, r)) {
      range = r;
      sheet = std::string(*named);
    }
    return 0;
  }

 private:
  static constexpr XmlMark kWorksheetSource = 1;
};

bool sameSheetName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

FileResult<std::map<std::string, std::vector<CellRange>>> pivotSourceHeaders(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::vector<std::string>& cachePaths, const std::vector<NamedSheet>& sheets,
    std::set<std::string>& namedSources, InflateBudget& budget) {
  std::map<std::string, std::vector<CellRange>> out;
  for (const auto& path : cachePaths) {
    auto it = index.find(path);
    if (it == index.end()) continue;
    auto text = readEntryText(archive, archive.entries[it->second], budget);
    if (!text) return std::move(text).failure();
    CacheSourceScan scan;
    NamespaceScope scope;
    if (auto parsed = streamXml(*text, kWorkbookInvalidXml, scan, scope); !parsed)
      return std::move(parsed).failure();
    if (!scan.name.empty()) namedSources.insert(foldCase(scan.name));
    if (!scan.range) continue;
    for (const auto& sheet : sheets) {
      if (!sameSheetName(sheet.name, scan.sheet)) continue;
      const CellRange& r = *scan.range;
      out[sheet.path].push_back({r.top, r.left, r.top, r.right});
      break;
    }
  }
  return out;
}

}  // namespace qarvo
