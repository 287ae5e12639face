// Word and PowerPoint packages: selected XML parts converted one by one, then every entry
// written stored, in source order, with the folder entries the stored-back parts need.
#include <optional>
#include <set>
#include <vector>

#include "files/file_error.h"
#include "files/formats.h"
#include "files/ooxml_names.h"
#include "files/segments.h"
#include "files/zip_archive.h"

namespace qarvo {
namespace {

struct PackageRules {
  std::string_view mainPart;
  std::string_view notThisFormat;
  std::string_view mediaType;
  bool (*selected)(std::string_view name);
  // Nothing when the part holds nothing to convert.
  std::optional<std::string> (*convertPart)(std::string text, std::string_view id);
  bool storeOnlyWhenChanged;
};

std::optional<std::string> convertWholeWordPart(std::string text, std::string_view id) {
  return convertWordPart(std::move(text), id);
}

constexpr PackageRules kWord = {"word/document.xml",  "This is not a valid Word document.",
                                WORD_MEDIA_TYPE,      isSelectedWordPart,
                                convertWholeWordPart, false};
constexpr PackageRules kPresentation = {
    "ppt/presentation.xml",  "This is not a valid PowerPoint presentation.",
    PRESENTATION_MEDIA_TYPE, isSelectedPresentationPart,
    convertPresentationRuns, true};

class PackageConversion : public ContainerConversion {
 public:
  PackageConversion(const PackageRules& rules, std::span<const std::uint8_t> bytes, std::string id)
      : rules_(rules), bytes_(bytes), id_(std::move(id)) {}

  void open() override {
    archive_ = openZip(bytes_);
    bool hasMain = false;
    for (const auto& e : archive_.entries)
      hasMain = hasMain || (e.name == rules_.mainPart && !e.isFolder());
    if (!hasMain) throw FileError(std::string(rules_.notThisFormat));
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      const auto& e = archive_.entries[i];
      if (!e.isFolder() && rules_.selected(e.name)) selected_.push_back(i);
    }
    // Every entry is unpacked to be written stored: refuse at once what says it will not fit.
    std::uint64_t declared = 0;
    for (const auto& e : archive_.entries) declared += e.uncompressedSize;
    if (declared > MAX_INFLATED_BYTES) throw FileError(tooLargeMessage());
    content_.resize(archive_.entries.size());
    stored_.assign(archive_.entries.size(), false);
  }

  int partCount() const override { return static_cast<int>(selected_.size()); }

  void convertPart(int k) override {
    std::size_t i = selected_[k];
    std::string raw = readZipEntry(archive_, archive_.entries[i], budget_);
    if (!rules_.storeOnlyWhenChanged) {
      // The part is written back whatever it holds: its text is parsed where it was read.
      content_[i] = rules_.convertPart(entryText(std::move(raw)), id_);
      stored_[i] = true;
      return;
    }
    // The part's bytes stay for the case it holds nothing to convert; its text is compared with
    // the result, and is those bytes themselves unless they needed decoding.
    bool plain = isPlainEntryText(raw);
    std::string read = plain ? std::string() : entryText(raw);
    const std::string& text = plain ? raw : read;
    auto converted = rules_.convertPart(text, id_);
    if (converted && *converted != text) {
      content_[i] = std::move(*converted);
      stored_[i] = true;
    } else {
      // Kept as read, so writing does not inflate it a second time.
      content_[i] = std::move(raw);
    }
  }

  ConvertedFile finish() override {
    DosDateTime now = dosNowUtc();
    ZipWriter out;
    std::set<std::string> folders;
    for (const auto& e : archive_.entries) {
      if (e.isFolder()) folders.insert(e.name);
    }
    std::uint64_t expected = ZipWriter::kEndOverhead + archive_.comment.size();
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      const auto& e = archive_.entries[i];
      // Unread entries are sized by what they declare, which open() has bounded.
      expected +=
          ZipWriter::overheadFor(e) + (content_[i] ? content_[i]->size() : e.uncompressedSize);
    }
    out.reserve(expected + 4096);  // and a few folder entries
    std::vector<std::string> missingFolders;
    for (std::size_t i = 0; i < archive_.entries.size(); ++i) {
      const auto& e = archive_.entries[i];
      if (stored_[i]) {
        out.addStored(e.name, *content_[i], now);
        for (std::size_t slash = e.name.find('/'); slash != std::string::npos;
             slash = e.name.find('/', slash + 1)) {
          std::string folder = e.name.substr(0, slash + 1);
          if (folders.insert(folder).second) missingFolders.push_back(folder);
        }
      } else if (content_[i]) {
        out.addStoredCopy(e, *content_[i]);
      } else {
        out.addStoredCopy(e, readZipEntry(archive_, e, budget_));
      }
      content_[i].reset();
    }
    for (const auto& folder : missingFolders) out.addStored(folder, {}, now);
    return {out.finish(archive_.comment), std::string(rules_.mediaType)};
  }

 private:
  const PackageRules& rules_;
  std::span<const std::uint8_t> bytes_;
  std::string id_;
  ZipArchive archive_;
  InflateBudget budget_{MAX_INFLATED_BYTES};
  std::vector<std::size_t> selected_;
  std::vector<std::optional<std::string>> content_;
  std::vector<bool> stored_;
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
