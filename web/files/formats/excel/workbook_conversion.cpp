// Excel workbooks, patched in place: the worksheets' text cells, the shared string table and
// the style sheet are rewritten, and where table columns are renamed the tables and the defined
// names too; every other entry is copied exactly as it was, compressed data included, so charts,
// drawings, pivot tables and links all survive.
#include <cassert>
#include <map>
#include <optional>
#include <set>

#include "engine/engine.h"
#include "files/formats/entry_text.h"
#include "files/formats/excel/workbook.h"
#include "files/formats/formats.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// The workbook's root namespace, the names and relationship ids of its sheets, and the
// relationship ids of its pivot caches.
class WorkbookScan : public XmlHandler {
 public:
  std::string rootNamespace;
  std::vector<NamedSheet> sheetIds;  // the path holds the relationship id
  std::vector<std::string> pivotCacheIds;
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth == 1) rootNamespace = e.name.ns;
    if (e.name.ns != kSpreadsheetMlNs) return 0;
    if (e.name.local == "sheet") {
      if (auto rid = relationshipId(e)) {
        sheetIds.push_back({std::string(e.plain("name").value_or("")), std::string(*rid)});
      }
    } else if (e.name.local == "pivotCache") {
      if (auto rid = relationshipId(e)) pivotCacheIds.emplace_back(*rid);
    }
    return 0;
  }
};

class WorkbookConversion : public ContainerConversion {
 public:
  WorkbookConversion(std::span<const std::uint8_t> bytes, std::string id, std::size_t pieceBytes)
      : bytes_(bytes), id_(std::move(id)), family_(outputFontFor(id_)), out_(pieceBytes) {}

  FileStatus open() override {
    auto archive = openZip(bytes_);
    if (!archive) return std::move(archive).failure();
    archive_ = std::move(*archive);
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      if (!archive_.entries[i].isFolder()) index_.emplace(archive_.entries[i].name, i);
    }
    const FileFormat& format = fileFormat(FormatKind::Workbook);
    std::string workbook(format.mainPart);
    auto packageRels = readRelationships(archive_, index_, "", budget_, kWorkbookInvalidXml);
    if (!packageRels) return std::move(packageRels).failure();
    for (const auto& rel : *packageRels) {
      if (typeEndsWith(rel, "/officeDocument") && !rel.external) workbook = rel.target;
    }
    if (!index_.count(workbook)) return FileError{format.notThisFormat};
    auto book = partText(workbook);
    if (!book) return std::move(book).failure();
    auto bookRels = readRelationships(archive_, index_, workbook, budget_, kWorkbookInvalidXml);
    if (!bookRels) return std::move(bookRels).failure();
    const std::vector<Relationship>& rels = *bookRels;
    std::map<std::string_view, const Relationship*> relById;
    for (const auto& r : rels) {
      if (!r.external) relById.emplace(r.id, &r);
    }
    WorkbookScan scan;
    NamespaceScope scope;
    if (auto parsed = streamXml(*book, kWorkbookInvalidXml, scan, scope); !parsed) return parsed;
    // Every element of such a workbook is in other namespaces, so it would otherwise pass as a
    // workbook without sheets and come back unconverted as if it had succeeded.
    if (scan.rootNamespace == kStrictSpreadsheetMlNs) {
      return FileError{format.strict};
    }
    std::vector<NamedSheet> named;
    for (const auto& sheet : scan.sheetIds) {
      auto found = relById.find(sheet.path);
      const Relationship* r = found == relById.end() ? nullptr : found->second;
      if (r && typeEndsWith(*r, "/worksheet") && index_.count(r->target)) {
        sheets_.push_back(r->target);
        named.push_back({sheet.name, r->target});
      }
    }
    std::vector<std::string> caches;
    for (const auto& id : scan.pivotCacheIds) {
      auto found = relById.find(id);
      if (found != relById.end()) caches.push_back(found->second->target);
    }
    std::set<std::string> pivotTables;
    auto pivots = pivotSourceHeaders(archive_, index_, caches, named, pivotTables, budget_);
    if (!pivots) return std::move(pivots).failure();
    pivotHeaders_ = std::move(*pivots);
    for (const auto& r : rels) {
      if (r.external || !index_.count(r.target)) continue;
      if (typeEndsWith(r, "/sharedStrings") && stringsPath_.empty()) stringsPath_ = r.target;
      if (typeEndsWith(r, "/styles") && stylesPath_.empty()) stylesPath_ = r.target;
    }
    if (!stylesPath_.empty()) {
      auto styles = partText(stylesPath_);
      if (!styles) return std::move(styles).failure();
      styles_.emplace(std::move(*styles), family_);
      if (!styles_->status()) return styles_->status();
    }
    if (stylesPath_.empty()) {
      auto added = addStylePart(archive_, index_, workbook, budget_);
      if (!added) return std::move(added).failure();
      newStyles_ = std::move(*added);
    }
    if (stylesPath_.empty() && newStyles_) {
      stylesPath_ = newStyles_->stylesPath;
      styles_.emplace(std::move(newStyles_->stylesText), family_);
      if (!styles_->status()) return styles_->status();
    }
    if (!stringsPath_.empty()) {
      auto strings = partText(stringsPath_);
      if (!strings) return std::move(strings).failure();
      strings_.emplace(std::move(*strings), id_, std::string(family_));
      if (!strings_->status()) return strings_->status();
    }
    // The header cells are read ahead of the conversion; that reading has a budget of its own,
    // so that a workbook which fits once is not refused for being read twice.
    InflateBudget headerBudget{kMaxInflatedBytes};
    auto tables = readWorkbookTables(archive_, index_, sheets_, strings_ ? &*strings_ : nullptr,
                                     id_, pivotTables, pivotHeaders_, headerBudget);
    if (!tables) return std::move(tables).failure();
    tables_ = std::move(*tables);
    if (tables_.renames.empty()) return {};
    // Table parts and defined names are small: they are written anew here, before any sheet.
    for (const auto& t : tables_.tables) {
      auto text = partText(t.path);
      if (!text) return std::move(text).failure();
      auto part = rewriteTablePart(*text, t, tables_.renames, id_);
      if (!part) return std::move(part).failure();
      if (*part) {
        if (auto replaced = replace(t.path, **part); !replaced) return replaced;
      }
    }
    auto names = renameInDefinedNames(*book, tables_.renames);
    if (!names) return std::move(names).failure();
    if (*names) return replace(workbook, **names);
    return {};
  }

  int partCount() const override { return static_cast<int>(sheets_.size()); }

  FileStatus convertPart(int k, const PartProgress&) override {
    const std::string& path = sheets_[k];
    auto sheet = partText(path);
    if (!sheet) return std::move(sheet).failure();
    auto rels = readRelationships(archive_, index_, path, budget_, kWorkbookInvalidXml);
    if (!rels) return std::move(rels).failure();
    std::vector<CellRange> kept;
    SheetFormulas formulas{&tables_.renames, {}};
    for (const auto& t : tables_.tables) {
      if (t.sheet == path) formulas.tables.push_back(&t);
    }
    if (auto tables = tables_.kept.find(path); tables != tables_.kept.end()) kept = tables->second;
    if (auto pivots = pivotHeaders_.find(path); pivots != pivotHeaders_.end()) {
      kept.insert(kept.end(), pivots->second.begin(), pivots->second.end());
    }
    auto converted =
        convertWorksheet(*sheet, *rels, kept, formulas, strings_ ? &*strings_ : nullptr,
                         styles_ ? &*styles_ : nullptr, id_, family_);
    if (!converted) return std::move(converted).failure();
    *sheet = {};
    // Held compressed until the archive is written: only the one sheet is ever whole.
    if (*converted) return replace(path, **converted);
    return {};
  }

  FileStatus finish() override {
    // Each table's source is let go before its new text is compressed.
    if (strings_ && strings_->changed()) {
      auto text = strings_->write();
      strings_.reset();
      if (!text) return std::move(text).failure();
      if (auto replaced = replace(stringsPath_, *text); !replaced) return replaced;
    }
    if (styles_ && styles_->changed()) {
      auto text = styles_->write();
      styles_.reset();
      if (!text) return std::move(text).failure();
      if (auto replaced = replace(stylesPath_, *text); !replaced) return replaced;
    }
    if (newStyles_ && replaced_.count(stylesPath_)) {
      if (auto replaced = replace(newStyles_->relationshipsPath, newStyles_->relationshipsText);
          !replaced)
        return replaced;
      if (auto replaced = replace(newStyles_->contentTypesPath, newStyles_->contentTypesText);
          !replaced)
        return replaced;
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
    return out.status();
  }

  std::vector<OutputPiece> takePieces() override { return out_.takePieces(); }
  std::string_view mediaType() const override { return fileFormat(FormatKind::Workbook).mediaType; }

 private:
  FileResult<std::string> partText(const std::string& path) {
    auto found = index_.find(path);
    assert(found != index_.end() && "the part was looked up when it was chosen");
    return readEntryText(archive_, archive_.entries[found->second], budget_);
  }

  FileStatus replace(const std::string& path, std::string_view content) {
    auto packed = deflateContent(content);
    if (!packed) return std::move(packed).failure();
    replaced_[path] = std::move(*packed);
    return {};
  }

  std::span<const std::uint8_t> bytes_;
  std::string id_;
  std::string_view family_;
  ZipArchive archive_;
  InflateBudget budget_{kMaxInflatedBytes};
  std::map<std::string, std::size_t> index_;
  std::vector<std::string> sheets_;
  std::map<std::string, std::vector<CellRange>> pivotHeaders_;
  WorkbookTables tables_;
  std::string stringsPath_, stylesPath_;
  std::optional<WorkbookStyles> styles_;
  std::optional<SharedStrings> strings_;
  std::optional<StylePartAddition> newStyles_;
  std::map<std::string, DeflatedContent> replaced_;
  ZipWriter out_;
};

}  // namespace

std::unique_ptr<ContainerConversion> workbookConversion(std::span<const std::uint8_t> bytes,
                                                        std::string id, std::size_t pieceBytes) {
  return std::make_unique<WorkbookConversion>(bytes, std::move(id), pieceBytes);
}

}  // namespace qarvo
