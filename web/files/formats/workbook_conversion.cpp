// Excel workbooks, patched in place: the worksheets' text cells, the shared string table and
// the style sheet are rewritten; every other entry is copied exactly as it was, compressed
// data included, so charts, drawings, pivot tables and links all survive.
#include <map>
#include <optional>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/formats/entry_text.h"
#include "files/formats/formats.h"
#include "files/formats/ooxml_names.h"
#include "files/formats/strict_format.h"
#include "files/formats/workbook.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// The workbook's root namespace and the relationship ids of its sheets.
class WorkbookScan : public XmlHandler {
 public:
  std::string rootNamespace;
  std::vector<std::string> sheetIds;
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth == 1) rootNamespace = e.name.ns;
    if (e.name.ns != kSpreadsheetMlNs || e.name.local != "sheet") return 0;
    if (auto rid = relationshipId(e)) sheetIds.emplace_back(*rid);
    return 0;
  }
};

class WorkbookConversion : public ContainerConversion {
 public:
  WorkbookConversion(std::span<const std::uint8_t> bytes, std::string id)
      : bytes_(bytes), id_(std::move(id)), family_(outputFontFor(id_)) {}

  void open() override {
    archive_ = openZip(bytes_);
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      if (!archive_.entries[i].isFolder()) index_.emplace(archive_.entries[i].name, i);
    }
    const FileFormat& format = fileFormat(FormatKind::Workbook);
    std::string workbook(format.mainPart);
    for (const auto& rel : readRelationships(archive_, index_, "", budget_)) {
      if (typeEndsWith(rel, "/officeDocument") && !rel.external) workbook = rel.target;
    }
    if (!index_.count(workbook)) throw FileError(format.notThisFormat);
    std::string book = partText(workbook);
    auto rels = readRelationships(archive_, index_, workbook, budget_);
    std::map<std::string_view, const Relationship*> relById;
    for (const auto& r : rels) {
      if (!r.external) relById.emplace(r.id, &r);
    }
    WorkbookScan scan;
    NamespaceScope scope;
    streamXml(book, kWorkbookInvalidXml, scan, scope);
    // Every element of such a workbook is in other namespaces, so it would otherwise pass as a
    // workbook without sheets and come back unconverted as if it had succeeded.
    refuseStrictRoot(scan.rootNamespace, FormatKind::Workbook);
    for (const auto& id : scan.sheetIds) {
      auto found = relById.find(id);
      const Relationship* r = found == relById.end() ? nullptr : found->second;
      if (r && typeEndsWith(*r, "/worksheet") && index_.count(r->target)) {
        sheets_.push_back(r->target);
      }
    }
    for (const auto& r : rels) {
      if (r.external || !index_.count(r.target)) continue;
      if (typeEndsWith(r, "/sharedStrings") && stringsPath_.empty()) stringsPath_ = r.target;
      if (typeEndsWith(r, "/styles") && stylesPath_.empty()) stylesPath_ = r.target;
    }
    if (!stylesPath_.empty()) styles_.emplace(partText(stylesPath_), family_);
    if (stylesPath_.empty() && (newStyles_ = addStylePart(archive_, index_, workbook, budget_))) {
      stylesPath_ = newStyles_->stylesPath;
      styles_.emplace(std::move(newStyles_->stylesText), family_);
    }
    if (!stringsPath_.empty()) strings_.emplace(partText(stringsPath_), id_, std::string(family_));
  }

  int partCount() const override { return static_cast<int>(sheets_.size()); }

  void convertPart(int k, const PartProgress&) override {
    const std::string& path = sheets_[k];
    std::string sheet = partText(path);
    auto rels = readRelationships(archive_, index_, path, budget_);
    auto converted = convertWorksheet(
        sheet, rels, tableHeaderRanges(archive_, index_, rels, budget_),
        strings_ ? &*strings_ : nullptr, styles_ ? &*styles_ : nullptr, id_, family_);
    sheet = {};
    // Held compressed until the archive is written: only the one sheet is ever whole.
    if (converted) replaced_[path] = deflateContent(*converted);
  }

  void finish() override {
    // Each table's source is let go before its new text is compressed.
    if (strings_ && strings_->changed()) {
      std::string text = strings_->write();
      strings_.reset();
      replaced_[stringsPath_] = deflateContent(text);
    }
    if (styles_ && styles_->changed()) {
      std::string text = styles_->write();
      styles_.reset();
      replaced_[stylesPath_] = deflateContent(text);
    }
    if (newStyles_ && replaced_.count(stylesPath_)) {
      replaced_[newStyles_->relationshipsPath] = deflateContent(newStyles_->relationshipsText);
      replaced_[newStyles_->contentTypesPath] = deflateContent(newStyles_->contentTypesText);
    }
    strings_.reset();
    styles_.reset();
    DosDateTime now = dosNowUtc();
    ZipWriter& out = out_;
    for (const auto& e : archive_.entries) {
      auto it = e.isFolder() ? replaced_.end() : replaced_.find(e.name);
      if (it != replaced_.end()) {
        out.addDeflated(e.name, it->second, now);
        replaced_.erase(it);  // a name listed twice is written once converted, then as it was
      } else {
        out.addRawCopy(e, rawZipData(archive_, e));
      }
    }
    for (const auto& [name, content] : replaced_) out.addDeflated(name, content, now);  // new parts
    out.close(archive_.comment);
  }

  std::vector<OutputPiece> takePieces() override { return out_.takePieces(); }
  std::string_view mediaType() const override { return fileFormat(FormatKind::Workbook).mediaType; }

 private:
  std::string partText(const std::string& path) {
    const ZipEntry& e = archive_.entries[index_.at(path)];
    return entryText(readZipEntry(archive_, e, budget_));
  }

  std::span<const std::uint8_t> bytes_;
  std::string id_;
  std::string_view family_;
  ZipArchive archive_;
  InflateBudget budget_{kMaxInflatedBytes};
  std::map<std::string, std::size_t> index_;
  std::vector<std::string> sheets_;
  std::string stringsPath_, stylesPath_;
  std::optional<WorkbookStyles> styles_;
  std::optional<SharedStrings> strings_;
  std::optional<StylePartAddition> newStyles_;
  std::map<std::string, DeflatedContent> replaced_;
  ZipWriter out_;
};

}  // namespace

std::unique_ptr<ContainerConversion> workbookConversion(std::span<const std::uint8_t> bytes,
                                                        std::string id) {
  return std::make_unique<WorkbookConversion>(bytes, std::move(id));
}

}  // namespace qarvo
