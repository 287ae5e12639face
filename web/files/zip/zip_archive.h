// Our zip container: the records read from an archive's central directory, the reader that
// opens an archive and inflates its entries within a budget, and the writer that builds one and
// hands it out in pieces as they are finished.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_error.h"
#include "files/zip/output_piece.h"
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
inline constexpr std::uint64_t kMaxInflatedBytes = 128ull * 1024 * 1024;

// Shared by every inflation of one conversion, so that many small entries cannot add up past
// the bound either.
struct InflateBudget {
  std::uint64_t remaining;
};

// The refusal of an archive whose entries would inflate past kMaxInflatedBytes.
std::string tooLargeMessage();

// Reads the directory and every local header; refuses the archive with the reader's message.
FileResult<ZipArchive> openZip(std::span<const std::uint8_t> data);

// The entry's content; refused when its data is damaged or exceeds the budget.
FileResult<std::string> readZipEntry(const ZipArchive& archive, const ZipEntry& entry,
                                     InflateBudget& budget);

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
FileResult<DeflatedContent> deflateContent(std::string_view content);

// The archive is written into pieces of at most pieceBytes, each handed out once it is final,
// so that the finished part of a big archive need not stay where it was written. An entry can be
// written while its content is produced (beginStored, write, endStored): its local header is
// patched with the size and checksum at the end, so only the piece holding that header waits.
// An archive that would grow past what its records can say is refused: the writer keeps that
// refusal (status()) and takes nothing more.
class ZipWriter {
 public:
  static constexpr std::size_t kPieceBytes = kOutputPieceBytes;

  // Pieces smaller than a local header are made that large: a header is patched within its piece.
  explicit ZipWriter(std::size_t pieceBytes = kPieceBytes);

  // A new or changed entry, without comment, written stored.
  void addStored(std::string_view name, std::string_view content, DosDateTime when);
  // A new or changed entry, without comment, compressed ahead with deflateContent.
  void addDeflated(std::string_view name, const DeflatedContent& content, DosDateTime when);
  // An entry carried over with its date, comment and attributes, its content written stored.
  void addStoredCopy(const ZipEntry& source, std::string_view content);
  // An entry carried over exactly, its compressed data copied as it is.
  void addRawCopy(const ZipEntry& source, std::span<const std::uint8_t> data);

  // Opens a new entry, without comment, written stored as `write` gives its content, as addStored
  // would write it. A tentative entry keeps every piece from its header on until it is ended or
  // dropped, so that it can still be withdrawn.
  enum class Entry { Final, Tentative };
  void beginStored(std::string_view name, DosDateTime when, Entry kind);
  void write(std::string_view content);
  // The content written to the open entry so far.
  std::uint64_t entrySize() const { return open_ ? open_->entry.uncompressedSize : 0; }
  // Where the open entry's header begins in the archive.
  std::uint64_t entryOffset() const { return open_ ? open_->localOffset : 0; }
  void endStored();
  // Withdraws an open tentative entry as if it had never been begun.
  void dropStored();

  // Writes the central directory and the end record; nothing can be added after.
  void close(std::string_view archiveComment);
  // The pieces that are final and not yet taken, each with its place among all pieces; a piece
  // held for an open entry's header comes out after pieces that follow it.
  std::vector<OutputPiece> takePieces();
  // Closes the archive and answers every byte not yet taken, in one buffer.
  std::vector<std::uint8_t> finish(std::string_view archiveComment);
  // Refused once anything added would not fit; then nothing written is to be kept.
  FileStatus status() const;

 private:
  struct Written {
    ZipEntry entry;
    std::uint64_t localOffset;
  };
  struct OpenEntry : Written {
    Entry kind;
    std::size_t headerPiece;  // the index of the piece the header begins in
    std::size_t headerAt;     // and where in it
    std::uint32_t crc;
  };
  bool checkRecord(const ZipEntry& e, std::uint64_t dataSize);
  void refuseTooMuch();
  void addRecord(ZipEntry entry, std::span<const std::uint8_t> data);
  void append(std::span<const std::uint8_t> bytes);
  void closePiece();
  bool held(std::size_t index) const;
  void patchHeader(const OpenEntry& open);
  std::size_t pieceBytes_;
  std::vector<OutputPiece> pieces_;  // closed, not yet taken
  std::vector<std::uint8_t> current_;
  std::size_t nextIndex_ = 0;  // current_'s index
  std::uint64_t size_ = 0;
  std::optional<OpenEntry> open_;
  std::vector<Written> written_;
  std::optional<FileError> failure_;
};

}  // namespace qarvo
