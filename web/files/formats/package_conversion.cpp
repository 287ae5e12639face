// Word and PowerPoint packages: selected XML parts converted one by one, then every entry
// written stored, in source order, with the folder entries the stored-back parts need.
#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "files/file_error.h"
#include "files/formats/entry_text.h"
#include "files/formats/file_formats.h"
#include "files/formats/formats.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/converted_size_limit.h"
#include "files/zip/zip_archive.h"

namespace qarvo {
namespace {

struct PackageRules {
  const FileFormat& format;
  bool (*selected)(std::string_view name);
  // Nothing when the part holds nothing to convert.
  std::optional<std::string> (*convertPart)(std::string text, std::string_view id);
  bool storeOnlyWhenChanged;
};

std::optional<std::string> convertWholeWordPart(std::string text, std::string_view id) {
  return convertWordPart(std::move(text), id);
}

constexpr PackageRules kWord = {fileFormat(FormatKind::Word), isSelectedWordPart,
                                convertWholeWordPart, false};
constexpr PackageRules kPresentation = {fileFormat(FormatKind::Presentation),
                                        isSelectedPresentationPart, convertPresentationRuns, true};

// Entries are written in source order as soon as they are reached, so that a converted part goes
// into the archive while it is the only one held: the peak is the output and one part, not every
// converted part beside the output.
class PackageConversion : public ContainerConversion {
 public:
  PackageConversion(const PackageRules& rules, std::span<const std::uint8_t> bytes, std::string id)
      : rules_(rules), bytes_(bytes), id_(std::move(id)) {}

  void open() override {
    archive_ = openZip(bytes_);
    bool hasMain = false;
    for (const auto& e : archive_.entries)
      hasMain = hasMain || (e.name == rules_.format.mainPart && !e.isFolder());
    if (!hasMain) throw FileError(rules_.format.notThisFormat);
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      const auto& e = archive_.entries[i];
      if (!e.isFolder() && rules_.selected(e.name)) selected_.push_back(i);
      if (e.isFolder()) folders_.insert(e.name);
    }
    // Every entry is unpacked to be written stored: refuse at once what says it will not fit.
    std::uint64_t declared = 0;
    for (const auto& e : archive_.entries) {
      if (e.uncompressedSize > MAX_INFLATED_BYTES - declared) throw FileError(tooLargeMessage());
      declared += e.uncompressedSize;
    }
    out_.reserve(expectedSize());
    now_ = dosNowUtc();
  }

  int partCount() const override { return static_cast<int>(selected_.size()); }

  void convertPart(int k) override {
    std::size_t i = selected_[k];
    copyEntriesBefore(i);
    const ZipEntry& e = archive_.entries[i];
    std::string raw = readZipEntry(archive_, e, budget_);
    next_ = i + 1;
    if (!rules_.storeOnlyWhenChanged) {
      // The part is written back whatever it holds: its text is parsed where it was read.
      addConverted(e, rules_.convertPart(entryText(std::move(raw)), id_).value_or(std::string()));
      return;
    }
    // The part's bytes stay for the case it holds nothing to convert; its text is compared with
    // the result, and is those bytes themselves unless they needed decoding.
    bool plain = isPlainEntryText(raw);
    std::string read = plain ? std::string() : entryText(raw);
    const std::string& text = plain ? raw : read;
    auto converted = rules_.convertPart(text, id_);
    if (converted && *converted != text) {
      addConverted(e, *converted);
    } else {
      out_.addStoredCopy(e, raw);
    }
  }

  ConvertedFile finish() override {
    copyEntriesBefore(archive_.entries.size());
    for (const auto& folder : missingFolders_) out_.addStored(folder, {}, now_);
    return {out_.finish(archive_.comment), std::string(rules_.format.mediaType)};
  }

 private:
  // About what the archive will take: what every entry can really unpack to, its records, and a
  // margin for the converted parts' new run properties and a few folder entries.
  std::uint64_t expectedSize() const {
    std::uint64_t expected = ZipWriter::kEndOverhead + archive_.comment.size();
    for (const auto& e : archive_.entries) expected += ZipWriter::overheadFor(e) + plausibleSize(e);
    return expected + expected / 8 + 4096;
  }

  void copyEntriesBefore(std::size_t end) {
    for (; next_ < end; ++next_) {
      const ZipEntry& e = archive_.entries[next_];
      out_.addStoredCopy(e, readZipEntry(archive_, e, budget_));
    }
  }

  void addConverted(const ZipEntry& e, std::string_view content) {
    if (content.size() > MAX_CONVERTED_BYTES - std::min(out_.size(), MAX_CONVERTED_BYTES))
      throw FileError(tooLargeConvertedMessage());
    out_.addStored(e.name, content, now_);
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
  InflateBudget budget_{MAX_INFLATED_BYTES};
  std::vector<std::size_t> selected_;
  std::set<std::string> folders_;
  std::vector<std::string> missingFolders_;
  std::size_t next_ = 0;  // the first entry not yet written
  DosDateTime now_;
  ZipWriter out_;
};

}  // namespace

std::unique_ptr<ContainerConversion> wordConversion(std::span<const std::uint8_t> bytes,
                                                    std::string id) {
  return std::make_unique<PackageConversion>(kWord, bytes, std::move(id));
}

std::unique_ptr<ContainerConversion> presentationConversion(std::span<const std::uint8_t> bytes,
                                                            std::string id) {
  return std::make_unique<PackageConversion>(kPresentation, bytes, std::move(id));
}

}  // namespace qarvo
