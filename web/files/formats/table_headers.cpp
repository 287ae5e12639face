// The header and totals rows of a worksheet's tables. A table names its columns after its header
// cells, and formulas anywhere in the workbook name them in turn; a header cell converted while
// the names stay would leave a table that spreadsheet programs repair by dropping it. Those
// cells therefore keep their text, as do the totals row's labels, which the table also repeats.
#include <cstdlib>

#include "files/formats/entry_text.h"
#include "files/formats/ooxml_names.h"
#include "files/formats/workbook.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

class TableScan : public XmlHandler {
 public:
  std::optional<CellRange> range;
  int headerRows = 1, totalsRows = 0;
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth != 1 || e.name.ns != kSpreadsheetMlNs || e.name.local != "table") return 0;
    CellRange r;
    if (parseRange(e.plain("ref").value_or(""), r)) range = r;
    if (auto h = e.plain("headerRowCount")) headerRows = std::atoi(std::string(*h).c_str());
    if (auto t = e.plain("totalsRowCount")) totalsRows = std::atoi(std::string(*t).c_str());
    return 0;
  }
};

}  // namespace

FileResult<std::vector<CellRange>> tableHeaderRanges(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    const std::vector<Relationship>& sheetRelationships, InflateBudget& budget) {
  std::vector<CellRange> out;
  for (const auto& rel : sheetRelationships) {
    if (rel.external || !typeEndsWith(rel, "/table")) continue;
    auto it = index.find(rel.target);
    if (it == index.end()) continue;
    auto text = readEntryText(archive, archive.entries[it->second], budget);
    if (!text) return std::move(text).failure();
    TableScan scan;
    NamespaceScope scope;
    if (auto parsed = streamXml(*text, kWorkbookInvalidXml, scan, scope); !parsed)
      return std::move(parsed).failure();
    if (!scan.range) continue;
    const CellRange& r = *scan.range;
    if (scan.headerRows > 0) out.push_back({r.top, r.left, r.top + scan.headerRows - 1, r.right});
    if (scan.totalsRows > 0) {
      out.push_back({r.bottom - scan.totalsRows + 1, r.left, r.bottom, r.right});
    }
  }
  return out;
}

}  // namespace qarvo
