// Our zip container: the records read from an archive's central directory, the reader that
// opens an archive and inflates its entries within a budget, and the writer that builds one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/zip/zip_format.h"

namespace qarvo {

struct ZipEntry {
  std::string name;  // the name's bytes as recorded
  std::uint16_t versionMadeBy = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::string comment;
  std::uint64_t dataOffset = 0;  // where the entry's (compressed) data begins in the archive
  // By its name alone: writers set the DOS folder attribute on files too, and every reader
  // that matters opens such an entry as the file its name says it is.
  bool isFolder() const { return !name.empty() && name.back() == '/'; }
};

struct ZipArchive {
  std::span<const std::uint8_t> data;
  std::vector<ZipEntry> entries;  // central directory order
  std::string comment;
};

// The most that all entries of one archive may inflate to together; a small file that expands
// past it would otherwise exhaust the page's memory. A 5 MB document written by an office
// program inflates to about 80 MB.
inline constexpr std::uint64_t MAX_INFLATED_BYTES = 128ull * 1024 * 1024;

// Shared by every inflation of one conversion, so that many small entries cannot add up past
// the bound either.
struct InflateBudget {
  std::uint64_t remaining;
};

// The refusal of an archive whose entries would inflate past MAX_INFLATED_BYTES.
std::string tooLargeMessage();

// The most an entry can unpack to: what it records, unless its data could not hold that much.
// Room is set aside by this, never by a recorded size alone.
std::uint64_t plausibleSize(const ZipEntry& entry);

// Reads the directory and every local header; raises FileError with the reader's message.
ZipArchive openZip(std::span<const std::uint8_t> data);

// The entry's content; raises FileError when its data is damaged or exceeds the budget.
std::string readZipEntry(const ZipArchive& archive, const ZipEntry& entry, InflateBudget& budget);

// The entry's data exactly as the archive holds it (compressed or stored).
std::span<const std::uint8_t> rawZipData(const ZipArchive& archive, const ZipEntry& entry);

struct DosDateTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// The current time in UTC, in the archive's date format.
DosDateTime dosNowUtc();

// A part compressed ahead of writing, so that only its compressed bytes wait for the archive.
struct DeflatedContent {
  std::string packed;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

// DEFLATE at the fastest level: the parts we write are markup-heavy text, where it packs nearly
// as well as the default level in a fraction of the time.
DeflatedContent deflateContent(std::string_view content);

class ZipWriter {
 public:
  // Room for an archive of about this many bytes, so that a large one is not copied while it
  // grows; untouched room costs address space only.
  void reserve(std::uint64_t bytes);
  // A new or changed entry, without comment, written stored.
  void addStored(std::string_view name, std::string_view content, DosDateTime when);
  // A new or changed entry, without comment, compressed ahead with deflateContent.
  void addDeflated(std::string_view name, const DeflatedContent& content, DosDateTime when);
  // An entry carried over with its date, comment and attributes, its content written stored.
  void addStoredCopy(const ZipEntry& source, std::string_view content);
  // An entry carried over exactly, its compressed data copied as it is.
  void addRawCopy(const ZipEntry& source, std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> finish(std::string_view archiveComment);
  std::uint64_t size() const { return out_.size(); }

  // The bytes an entry's record, data and directory record take, beyond the data itself.
  static std::uint64_t overheadFor(const ZipEntry& entry) {
    return zipformat::local::kSize + zipformat::central::kSize + 2 * entry.name.size() +
           entry.comment.size();
  }
  static constexpr std::uint64_t kEndOverhead = zipformat::end::kSize;

 private:
  struct Written {
    ZipEntry entry;
    std::uint64_t localOffset;
  };
  void addRecord(ZipEntry entry, std::span<const std::uint8_t> data);
  std::vector<std::uint8_t> out_;
  std::vector<Written> written_;
};

}  // namespace qarvo
