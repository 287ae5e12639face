// Word and PowerPoint packages: selected XML parts converted one by one, then every entry
// written stored, in source order, with the folder entries the stored-back parts need. A
// converted part is written into the archive while it is converted, and the archive leaves in
// pieces as they are finished.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "files/formats/entry_text.h"
#include "files/formats/file_formats.h"
#include "files/formats/formats.h"
#include "files/formats/ooxml_names.h"
#include "files/formats/relationships.h"
#include "files/formats/word_styles.h"
#include "files/xml/converted_size_limit.h"
#include "files/zip/zip_archive.h"

namespace qarvo {
namespace {

struct PackageRules {
  const FileFormat& format;
  bool (*selected)(std::string_view name);
  // Writes the converted part to the sink; false when it holds nothing to convert.
  FileResult<bool> (*convertPart)(const TentativeText& text, std::string_view id,
                                  const WordStyles& styles, XmlSink& sink);
  bool storeOnlyWhenChanged;
  bool readsWordStyles;
};

FileResult<bool> convertWholeWordPart(const TentativeText& text, std::string_view id,
                                      const WordStyles& styles, XmlSink& sink) {
  if (auto converted = convertWordPart(text.text, id, sink, styles); !converted)
    return std::move(converted).failure();
  return true;
}

FileResult<bool> convertPresentationPart(const TentativeText& text, std::string_view id,
                                         const WordStyles&, XmlSink& sink) {
  return convertPresentationRuns(text.text, id, sink, text.labelDisagrees);
}

// The styles part the main document names. Whatever keeps it from being read (no part, a part
// that is not well-formed) leaves the document without styles: it is carried over as it is, and
// the runs then keep only what they say themselves.
WordStyles readWordStyles(const ZipArchive& archive, std::string_view mainPart,
                          InflateBudget& budget) {
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    if (!archive.entries[i].isFolder()) index.emplace(archive.entries[i].name, i);
  }
  auto rels = readRelationships(archive, index, mainPart, budget, "");
  if (!rels) return {};
  for (const auto& rel : *rels) {
    if (rel.external || !typeEndsWith(rel, "/styles")) continue;
    auto it = index.find(rel.target);
    if (it == index.end()) break;
    auto text = readEntryText(archive, archive.entries[it->second], budget);
    if (!text) break;
    return WordStyles::read(*text);
  }
  return {};
}

constexpr PackageRules kWord = {fileFormat(FormatKind::Word), isSelectedWordPart,
                                convertWholeWordPart, false, true};
constexpr PackageRules kPresentation = {fileFormat(FormatKind::Presentation),
                                        isSelectedPresentationPart, convertPresentationPart, true,
                                        false};

// A converted part on its way into the archive's open entry: it stops the conversion once the
// package would grow past its bound, tells how far through the part it is, and notes whether the
// output is still the source byte for byte.
class EntrySink : public XmlSink {
 public:
  EntrySink(ZipWriter& out, std::string_view source, const PartProgress& progress)
      : out_(out), source_(source), progress_(progress) {}
  FileStatus write(std::string_view settled, std::size_t sourceRead) override {
    std::uint64_t before = std::min<std::uint64_t>(out_.entryOffset(), kMaxConvertedBytes);
    if (settled.size() > kMaxConvertedBytes - before - out_.entrySize())
      return FileError{tooLargeConvertedMessage()};
    std::size_t at = out_.entrySize();
    same_ = same_ && at + settled.size() <= source_.size() &&
            source_.compare(at, settled.size(), settled) == 0;
    out_.write(settled);
    if (progress_ && !source_.empty()) progress_(double(sourceRead) / double(source_.size()));
    return out_.status();
  }
  bool sameAsSource() const { return same_ && out_.entrySize() == source_.size(); }

 private:
  ZipWriter& out_;
  std::string_view source_;
  const PartProgress& progress_;
  bool same_ = true;
};

// Entries are written in source order as soon as they are reached, so that a converted part goes
// into the archive while it is the only one held: the peak is the output and one part, not every
// converted part beside the output.
class PackageConversion : public ContainerConversion {
 public:
  PackageConversion(const PackageRules& rules, std::span<const std::uint8_t> bytes, std::string id,
                    std::size_t pieceBytes)
      : rules_(rules), bytes_(bytes), id_(std::move(id)), out_(pieceBytes) {}

  FileStatus open() override {
    auto archive = openZip(bytes_);
    if (!archive) return std::move(archive).failure();
    archive_ = std::move(*archive);
    bool hasMain = false;
    for (const auto& e : archive_.entries)
      hasMain = hasMain || (e.name == rules_.format.mainPart && !e.isFolder());
    if (!hasMain) return FileError{rules_.format.notThisFormat};
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      const auto& e = archive_.entries[i];
      if (!e.isFolder() && rules_.selected(e.name)) selected_.push_back(i);
      if (e.isFolder()) folders_.insert(e.name);
    }
    // Every entry is unpacked to be written stored: refuse at once what says it will not fit.
    std::uint64_t declared = 0;
    for (const auto& e : archive_.entries) {
      if (e.uncompressedSize > kMaxInflatedBytes - declared) return FileError{tooLargeMessage()};
      declared += e.uncompressedSize;
    }
    if (rules_.readsWordStyles) styles_ = readWordStyles(archive_, rules_.format.mainPart, budget_);
    now_ = dosNowUtc();
    return {};
  }

  int partCount() const override { return static_cast<int>(selected_.size()); }

  FileStatus convertPart(int k, const PartProgress& progress) override {
    std::size_t i = selected_[k];
    if (auto copied = copyEntriesBefore(i); !copied) return copied;
    const ZipEntry& e = archive_.entries[i];
    auto read = readZipEntry(archive_, e, budget_);
    if (!read) return std::move(read).failure();
    std::string raw = std::move(*read);
    next_ = i + 1;
    if (!rules_.storeOnlyWhenChanged) {
      // The part is written back whatever it holds: its text is parsed where it was read.
      std::string text = entryText(std::move(raw));
      out_.beginStored(e.name, now_, ZipWriter::Entry::Final);
      EntrySink sink(out_, text, progress);
      if (auto converted = rules_.convertPart({text}, id_, styles_, sink); !converted)
        return std::move(converted).failure();
      endConverted(e);
      return out_.status();
    }
    // The part's bytes stay for the case it holds nothing to convert; its text is compared with
    // the result, and is those bytes themselves unless they needed reading.
    std::string decoded;
    TentativeText text = tentativeEntryText(raw, decoded);
    out_.beginStored(e.name, now_, ZipWriter::Entry::Tentative);
    EntrySink sink(out_, text.text, progress);
    auto converted = rules_.convertPart(text, id_, styles_, sink);
    if (!converted) return std::move(converted).failure();
    if (*converted && !sink.sameAsSource()) {
      endConverted(e);
    } else {
      out_.dropStored();
      out_.addStoredCopy(e, raw);
    }
    return out_.status();
  }

  FileStatus finish() override {
    if (auto copied = copyEntriesBefore(archive_.entries.size()); !copied) return copied;
    for (const auto& folder : missingFolders_) out_.addStored(folder, {}, now_);
    out_.close(archive_.comment);
    return out_.status();
  }

  std::vector<OutputPiece> takePieces() override { return out_.takePieces(); }
  std::string_view mediaType() const override { return rules_.format.mediaType; }

 private:
  FileStatus copyEntriesBefore(std::size_t end) {
    for (; next_ < end; ++next_) {
      const ZipEntry& e = archive_.entries[next_];
      auto content = readZipEntry(archive_, e, budget_);
      if (!content) return std::move(content).failure();
      out_.addStoredCopy(e, *content);
    }
    return out_.status();
  }

  void endConverted(const ZipEntry& e) {
    out_.endStored();
    for (std::size_t slash = e.name.find('/'); slash != std::string::npos;
         slash = e.name.find('/', slash + 1)) {
      std::string folder = e.name.substr(0, slash + 1);
      if (folders_.insert(folder).second) missingFolders_.push_back(folder);
    }
  }

  const PackageRules& rules_;
  std::span<const std::uint8_t> bytes_;
  std::string id_;
  ZipArchive archive_;
  InflateBudget budget_{kMaxInflatedBytes};
  std::vector<std::size_t> selected_;
  std::set<std::string> folders_;
  std::vector<std::string> missingFolders_;
  std::size_t next_ = 0;  // the first entry not yet written
  DosDateTime now_;
  WordStyles styles_;
  ZipWriter out_;
};

}  // namespace

std::unique_ptr<ContainerConversion> wordConversion(std::span<const std::uint8_t> bytes,
                                                    std::string id, std::size_t pieceBytes) {
  return std::make_unique<PackageConversion>(kWord, bytes, std::move(id), pieceBytes);
}

std::unique_ptr<ContainerConversion> presentationConversion(std::span<const std::uint8_t> bytes,
                                                            std::string id,
                                                            std::size_t pieceBytes) {
  return std::make_unique<PackageConversion>(kPresentation, bytes, std::move(id), pieceBytes);
}

}  // namespace qarvo
