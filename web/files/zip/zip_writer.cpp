// Builds a zip archive in pieces. Records carry no extra fields and no data descriptors, so
// every size sits in the local header where any reader looks first (an entry written while its
// content is produced has its header patched once the content is known). Nothing is written in
// ZIP64 form: an archive whose sizes, offsets or count do not fit the plain records is refused.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <ctime>
#include <memory>

#include "files/file_error.h"
#include "files/zip/zip_archive.h"
#include "files/zip/zip_format.h"
#include "files/zip/zip_zlib_stream.h"

namespace qarvo {
namespace {

namespace zf = zipformat;

// Fixed-size byte buffer for one record of N bytes. Fields are filled by set(), and any field that
// is never set stays zero once the record is value-initialised.
template <std::size_t N>
using Record = std::array<std::uint8_t, N>;

// Writes value little-endian into the field's width, starting at its offset, and drops the bits
// above that width: 0x12345 in a 2-byte field stores 0x45, 0x23. checkRecord and close keep values
// inside their fields before this runs.
template <std::size_t N>
void set(Record<N>& record, zf::Field field, std::uint64_t value) {
  for (int i = 0; i < field.width; ++i) {
    record[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// View over the record's own bytes, valid only while the record lives. append() copies them before
// a temporary argument dies at the end of the full expression.
template <std::size_t N>
std::span<const std::uint8_t> bytesOf(const Record<N>& record) {
  return {record.data(), record.size()};
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Continues a running CRC-32; the default starts from zlib's initial value, so write() can pass
// the open entry's value to carry it across calls. Slices of 1 GiB keep each length within uInt.
std::uint32_t crcOf(std::span<const std::uint8_t> data, uLong crc = crc32(0L, Z_NULL, 0)) {
  // zlib takes lengths as uInt: feed large contents in pieces.
  for (std::size_t pos = 0; pos < data.size();) {
    std::size_t n = std::min<std::size_t>(data.size() - pos, 1u << 30);
    crc = crc32(crc, data.data() + pos, static_cast<uInt>(n));
    pos += n;
  }
  return static_cast<std::uint32_t>(crc);
}

// Sets the UTF-8 name flag if any byte is 0x80 or above, and gives a name ending in '/' the folder
// attribute. Method, CRC and sizes are left for the caller to set.
ZipEntry freshEntry(std::string_view name, DosDateTime when) {
  ZipEntry e;
  e.name = std::string(name);
  e.dosTime = when.time;
  e.dosDate = when.date;
  for (unsigned char c : name) {
    if (c >= 0x80) e.flags |= zf::kFlagUtf8Name;
  }
  if (!name.empty() && name.back() == '/') e.externalAttributes = zf::kDosFolderAttribute;
  return e;
}

// The fields that a local header and its directory record hold alike, each at its own place.
struct SharedFields {
  zf::Field versionNeeded, flags, method, time, date, crc, compressedSize, uncompressedSize,
      nameLength;
};
// The two tables let setSharedFields write the same values into a local header and a directory
// record, so the two never disagree.
constexpr SharedFields kInLocalHeader = {zf::local::kVersionNeeded,  zf::local::kFlags,
                                         zf::local::kMethod,         zf::local::kTime,
                                         zf::local::kDate,           zf::local::kCrc,
                                         zf::local::kCompressedSize, zf::local::kUncompressedSize,
                                         zf::local::kNameLength};
constexpr SharedFields kInDirectory = {zf::central::kVersionNeeded,  zf::central::kFlags,
                                       zf::central::kMethod,         zf::central::kTime,
                                       zf::central::kDate,           zf::central::kCrc,
                                       zf::central::kCompressedSize, zf::central::kUncompressedSize,
                                       zf::central::kNameLength};

// The name length is written as its 16-bit truncation; checkRecord refuses longer names before any
// record is built.
template <std::size_t N>
void setSharedFields(Record<N>& record, const SharedFields& at, const ZipEntry& e) {
  set(record, at.versionNeeded,
      e.method == zf::kDeflated || e.isFolder() ? zf::kVersionDeflateOrFolder : zf::kVersionStored);
  set(record, at.flags, e.flags);
  set(record, at.method, e.method);
  set(record, at.time, e.dosTime);
  set(record, at.date, e.dosDate);
  set(record, at.crc, e.crc);
  set(record, at.compressedSize, e.compressedSize);
  set(record, at.uncompressedSize, e.uncompressedSize);
  set(record, at.nameLength, e.name.size());
}

constexpr const char* kTooMuchMessage =
    "This file holds too much to be written back as one archive.";

}  // namespace

// Raw deflate (negative window bits, so no zlib wrapper) at the fastest level, with the whole
// input handed over at once under Z_FINISH. The CRC and size recorded are those of the unpacked
// content.
FileResult<DeflatedContent> deflateContent(std::string_view content) {
  ZlibStream<deflateEnd> stream([](z_streamp zs) {
    return deflateInit2(zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  });
  if (!stream.ready()) return FileError{outOfMemoryMessage()};
  z_stream& zs = *stream;
  DeflatedContent out;
  // Packed a slice at a time into a text that grows with what it holds: room for the worst case
  // would be as large as the content, and in the module's memory every byte of room is taken.
  constexpr std::size_t kSlice = 256 * 1024;
  // Initial guess of a quarter of the input plus one slice: 1 MiB of content reserves 512 KiB
  // before the first pass.
  out.packed.reserve(content.size() / 4 + kSlice);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  int rc = Z_OK;
  // Z_OK means deflate filled its slice and has more to give. Each pass adds a slice, lets deflate
  // fill it, then trims to what was actually written.
  while (rc == Z_OK) {
    std::size_t have = out.packed.size();
    out.packed.resize(have + kSlice);
    zs.next_out = reinterpret_cast<Bytef*>(out.packed.data() + have);
    zs.avail_out = static_cast<uInt>(kSlice);
    rc = deflate(&zs, Z_FINISH);
    out.packed.resize(have + kSlice - zs.avail_out);
  }
  // Any result other than Z_STREAM_END after the loop, for example a buffer error, is reported
  // instead of a partial archive.
  if (rc != Z_STREAM_END) return FileError{"deflate did not finish"};
  out.crc = crcOf(bytesOf(content));
  out.size = content.size();
  return out;
}

// Packs UTC time into DOS fields: hour<<11 | minute<<5 | seconds/2, so 13:45:30 gives 28064+15 =
// 28079. The date is (year-1980)<<9 | month<<5 | day, and earlier years are clamped to 1980
// because the field cannot go below it.
DosDateTime dosNowUtc() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  int year = t.tm_year + 1900;
  if (year < 1980) year = 1980;
  DosDateTime d;
  d.time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  d.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  return d;
}

// A piece is never smaller than a local header, so beginStored can always place a header wholly
// inside one piece.
ZipWriter::ZipWriter(std::size_t pieceBytes)
    : pieceBytes_(std::max<std::size_t>(pieceBytes, zf::local::kSize)) {}

// size_ counts every byte ever appended, including pieces already taken. Example: with 100-byte
// pieces and 90 bytes held, appending 25 puts 10 in the current piece, closes it, and puts 15 in a
// new one.
void ZipWriter::append(std::span<const std::uint8_t> bytes) {
  size_ += bytes.size();
  while (!bytes.empty()) {
    // A full piece is closed only when more bytes arrive, so it stays current_ and patchable until
    // then.
    if (current_.size() == pieceBytes_) closePiece();
    // After a move, current_ has no storage; reserving once here avoids regrowth within the piece.
    if (current_.capacity() == 0) current_.reserve(pieceBytes_);
    std::size_t n = std::min(bytes.size(), pieceBytes_ - current_.size());
    current_.insert(current_.end(), bytes.begin(), bytes.begin() + n);
    bytes = bytes.subspan(n);
  }
}

// Hands current_ over under the next index. An empty piece uses no index, so indices stay
// consecutive.
void ZipWriter::closePiece() {
  if (current_.empty()) return;
  pieces_.push_back({nextIndex_++, std::move(current_)});
  current_ = {};
}

// An open entry holds on to the pieces it may still touch. A tentative one keeps its header piece
// and every later piece, since dropStored may cut them; any other kind keeps only the header
// piece, for patching.
bool ZipWriter::held(std::size_t index) const {
  if (!open_) return false;
  return open_->kind == Entry::Tentative ? index >= open_->headerPiece
                                         : index == open_->headerPiece;
}

// Hands out every closed piece not held, keeping the held ones for later calls. finish() sorts
// what it takes by index.
std::vector<OutputPiece> ZipWriter::takePieces() {
  std::vector<OutputPiece> taken, kept;
  for (auto& p : pieces_) (held(p.index) ? kept : taken).push_back(std::move(p));
  pieces_ = std::move(kept);
  return taken;
}

// The entry-count test uses size()+1 so the end record's count stays below the saturated value.
// The last test keeps the end of this entry's data below the 32-bit saturated offset.
bool ZipWriter::checkRecord(const ZipEntry& e, std::uint64_t dataSize) {
  // Saturated values would announce ZIP64 records to a reader: each must stay below them, the
  // count of entries in the end record included.
  if (written_.size() + 1 >= zf::kSaturated16 || e.name.size() > zf::kSaturated16 ||
      e.comment.size() > zf::kSaturated16 || e.compressedSize >= zf::kSaturated32 ||
      e.uncompressedSize >= zf::kSaturated32 ||
      size_ + zf::local::kSize + e.name.size() + dataSize >= zf::kSaturated32) {
    refuseTooMuch();
    return false;
  }
  return true;
}

// Only the first refusal is kept. Every later add, write or close sees failure_ and does nothing.
void ZipWriter::refuseTooMuch() {
  if (!failure_) failure_ = FileError{kTooMuchMessage};
}

FileStatus ZipWriter::status() const {
  if (failure_) return *failure_;
  return {};
}

namespace {

// Value-initialised, so fields not set here are zero.
Record<zf::local::kSize> localHeader(const ZipEntry& e) {
  Record<zf::local::kSize> header{};
  set(header, zf::local::kSignatureField, zf::local::kSignature);
  setSharedFields(header, kInLocalHeader, e);
  set(header, zf::local::kExtraLength, 0);
  return header;
}

}  // namespace

// The offset is taken before the header is appended; close() writes it into the directory record.
void ZipWriter::addRecord(ZipEntry e, std::span<const std::uint8_t> data) {
  if (failure_ || !checkRecord(e, data.size())) return;
  e.flags &= static_cast<std::uint16_t>(~zf::kFlagDataDescriptor);  // sizes are known
  std::uint64_t offset = size_;
  append(bytesOf(localHeader(e)));
  append(bytesOf(e.name));
  append(data);
  written_.push_back({std::move(e), offset});
}

void ZipWriter::addStored(std::string_view name, std::string_view content, DosDateTime when) {
  ZipEntry e = freshEntry(name, when);
  auto data = bytesOf(content);
  e.method = zf::kStored;
  e.crc = crcOf(data);
  e.compressedSize = e.uncompressedSize = content.size();
  addRecord(std::move(e), data);
}

// Checked with no data yet, because the content is unknown; endStored checks again with the final
// size. The running CRC starts at 0, the value crc32(0, Z_NULL, 0) gives.
void ZipWriter::beginStored(std::string_view name, DosDateTime when, Entry kind) {
  if (failure_) return;
  assert(!open_ && "an entry is already open");
  ZipEntry e = freshEntry(name, when);
  e.method = zf::kStored;
  if (!checkRecord(e, 0)) return;
  // The header is patched in place later: it must lie within one piece.
  if (pieceBytes_ - current_.size() < zf::local::kSize) closePiece();
  // Remembers which piece holds the header and where within it, so the header can be found again
  // for patching or cutting.
  OpenEntry open{{std::move(e), size_}, kind, nextIndex_, current_.size(), 0};
  append(bytesOf(localHeader(open.entry)));
  append(bytesOf(open.entry.name));
  open_ = std::move(open);
}

// Stored data, so the compressed and uncompressed sizes grow together. The header keeps zeros for
// them until endStored patches it.
void ZipWriter::write(std::string_view content) {
  if (failure_) return;
  assert(open_ && "no entry is open");
  auto data = bytesOf(content);
  open_->crc = crcOf(data, open_->crc);
  open_->entry.compressedSize = open_->entry.uncompressedSize += data.size();
  append(data);
}

// Finds the header's bytes in current_ if that piece is still open, otherwise among the closed
// pieces. held() has kept that piece from being taken.
void ZipWriter::patchHeader(const OpenEntry& open) {
  Record<zf::local::kSize> header = localHeader(open.entry);
  std::vector<std::uint8_t>* bytes = open.headerPiece == nextIndex_ ? &current_ : nullptr;
  for (auto& p : pieces_) {
    if (p.index == open.headerPiece) bytes = &p.bytes;
  }
  assert(bytes && open.headerAt + header.size() <= bytes->size() &&
         "the header's piece is still held");
  std::copy(header.begin(), header.end(), bytes->begin() + open.headerAt);
}

// open_ is cleared first, so held() releases the entry's pieces once this returns.
void ZipWriter::endStored() {
  if (failure_) return;
  assert(open_ && "no entry is open");
  OpenEntry open = std::move(*open_);
  open_.reset();
  open.entry.crc = open.crc;
  // Checked as addStored checks it, against the archive as it stood before the entry.
  std::uint64_t after = size_;
  size_ = open.localOffset;
  const bool fits = checkRecord(open.entry, open.entry.uncompressedSize);
  size_ = after;
  if (!fits) return;
  patchHeader(open);
  written_.push_back(std::move(open));
}

// Puts the writer back as it stood before beginStored: later pieces are removed, the header's
// piece becomes current_ again, and it is cut back to where the header began.
void ZipWriter::dropStored() {
  if (failure_) return;
  assert(open_ && open_->kind == Entry::Tentative && "a tentative entry is open");
  OpenEntry open = std::move(*open_);
  open_.reset();
  // Every piece from the header's on is still here: cut back to where the header began.
  if (open.headerPiece < nextIndex_) {
    std::erase_if(pieces_, [&](const OutputPiece& p) { return p.index > open.headerPiece; });
    auto it = std::find_if(pieces_.begin(), pieces_.end(),
                           [&](const OutputPiece& p) { return p.index == open.headerPiece; });
    if (it == pieces_.end()) {
      current_.clear();
    } else {
      current_ = std::move(it->bytes);
      pieces_.erase(it);
    }
    // Rewinding nextIndex_ lets the next closed piece reuse the header piece's index, so indices
    // stay consecutive.
    nextIndex_ = open.headerPiece;
  }
  current_.resize(open.headerAt);
  // Offsets of later entries are counted from size_, so it must go back with the bytes.
  size_ = open.localOffset;
}

void ZipWriter::addDeflated(std::string_view name, const DeflatedContent& content,
                            DosDateTime when) {
  ZipEntry e = freshEntry(name, when);
  e.method = zf::kDeflated;
  e.crc = content.crc;
  e.compressedSize = content.packed.size();
  e.uncompressedSize = content.size;
  addRecord(std::move(e), bytesOf(content.packed));
}

// Keeps only the UTF-8 flag from the source, clearing every other bit. Time, attributes, comment
// and version-made-by come over unchanged.
void ZipWriter::addStoredCopy(const ZipEntry& source, std::string_view content) {
  ZipEntry e = source;
  auto data = bytesOf(content);
  e.flags &= zf::kFlagUtf8Name;
  e.method = zf::kStored;
  e.crc = crcOf(data);
  e.compressedSize = e.uncompressedSize = content.size();
  addRecord(std::move(e), data);
}

// Copies the source entry whole, including method, CRC and sizes, so data must be that entry's
// compressed bytes as recorded.
void ZipWriter::addRawCopy(const ZipEntry& source, std::span<const std::uint8_t> data) {
  addRecord(source, data);
}

// Writes one directory record per entry, then the end record. The directory begins at the current
// end of the output.
void ZipWriter::close(std::string_view archiveComment) {
  if (failure_) return;
  assert(!open_ && "no entry is still open");
  if (archiveComment.size() > zf::end::kMaxComment) return refuseTooMuch();
  std::uint64_t dirOffset = size_;
  for (const auto& w : written_) {
    const ZipEntry& e = w.entry;
    Record<zf::central::kSize> record{};
    set(record, zf::central::kSignatureField, zf::central::kSignature);
    set(record, zf::central::kVersionMadeBy, e.versionMadeBy);
    setSharedFields(record, kInDirectory, e);
    set(record, zf::central::kExtraLength, 0);
    set(record, zf::central::kCommentLength, e.comment.size());
    set(record, zf::central::kDiskStart, 0);
    set(record, zf::central::kInternalAttributes, e.internalAttributes);
    set(record, zf::central::kExternalAttributes, e.externalAttributes);
    set(record, zf::central::kLocalHeaderOffset, w.localOffset);
    append(bytesOf(record));
    append(bytesOf(e.name));
    append(bytesOf(e.comment));
  }
  std::uint64_t dirSize = size_ - dirOffset;
  // Tested after the directory is appended, since the end of the directory is the last offset the
  // end record stores.
  if (size_ >= zf::kSaturated32) return refuseTooMuch();
  Record<zf::end::kSize> end{};
  set(end, zf::end::kSignatureField, zf::end::kSignature);
  set(end, zf::end::kDisk, 0);
  set(end, zf::end::kDirectoryDisk, 0);
  set(end, zf::end::kEntriesOnDisk, written_.size());
  set(end, zf::end::kEntries, written_.size());
  set(end, zf::end::kDirectorySize, dirSize);
  set(end, zf::end::kDirectoryOffset, dirOffset);
  set(end, zf::end::kCommentLength, archiveComment.size());
  append(bytesOf(end));
  append(bytesOf(archiveComment));
  written_.clear();
  // Closes the last piece so that takePieces hands over the end record too.
  closePiece();
}

// Joins the pieces not yet taken, in index order. Pieces already handed out by takePieces are not
// in the result.
std::vector<std::uint8_t> ZipWriter::finish(std::string_view archiveComment) {
  close(archiveComment);
  std::vector<OutputPiece> pieces = takePieces();
  std::sort(pieces.begin(), pieces.end(),
            [](const OutputPiece& a, const OutputPiece& b) { return a.index < b.index; });
  std::size_t total = 0;
  for (const auto& p : pieces) total += p.bytes.size();
  std::vector<std::uint8_t> out;
  out.reserve(total);
  for (const auto& p : pieces) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

}  // namespace qarvo
