// Opens a zip archive from memory: finds the end record (and the ZIP64 records it announces),
// reads the central directory and every local header, and refuses what we cannot read with
// the messages the page shows. Entry checksums are not verified. Every recorded offset and size
// may be hostile, so positions are compared without ever adding past 64 bits, and no memory is
// set aside on a recorded size's word alone. Reading goes on past a refusal only as far as the
// next check: the first refusal met is the one answered.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "files/file_error.h"
#include "files/zip/entry_names.h"
#include "files/zip/zip_archive.h"
#include "files/zip/zip_format.h"
#include "files/zip/zip_zlib_stream.h"

namespace qarvo {
namespace {

namespace zf = zipformat;

// Where a damaged or foreign file sends the user for help.
constexpr const char* kGuideAddress = "README.md#damaged-files";

// a + b in decimal, exact even where the sum no longer fits in 64 bits.
std::string decimalSum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t low = a + b;
  if (low >= a) return std::to_string(low);
  std::string high = "18446744073709551616", rest = std::to_string(low);  // 2^64 + low
  int carry = 0;
  for (std::size_t i = 0; i < high.size(); ++i) {
    std::size_t h = high.size() - 1 - i;
    int digit = high[h] - '0' + carry + (i < rest.size() ? rest[rest.size() - 1 - i] - '0' : 0);
    high[h] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  return carry ? "1" + high : high;
}

// Reads within the data; a read past its end is refused, and reads as zeros from then on.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}
  bool fits(std::uint64_t pos, std::uint64_t size) const {
    return pos <= data_.size() && size <= data_.size() - pos;
  }
  bool need(std::uint64_t pos, std::uint64_t size) const {
    if (fits(pos, size)) return true;
    refuse("End of data reached (data length = " + std::to_string(data_.size()) +
           ", asked index = " + decimalSum(pos, size) + "). Corrupted zip ?");
    return false;
  }
  // Keeps the first refusal of the archive.
  void refuse(std::string message) const {
    if (!failure_) failure_ = FileError{std::move(message)};
  }
  bool failed() const { return failure_.has_value(); }
  FileError failure() const { return *failure_; }
  std::uint64_t le(std::uint64_t pos, int bytes) const {
    if (!need(pos, bytes)) return 0;
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data_[pos + i];
    return v;
  }
  // A field of the record that starts at `record`.
  std::uint64_t field(std::uint64_t record, zf::Field f) const {
    if (!need(record, f.offset + f.width)) return 0;
    return le(record + f.offset, f.width);
  }
  std::uint16_t u16(std::uint64_t record, zf::Field f) const {
    return static_cast<std::uint16_t>(field(record, f));
  }
  std::uint32_t u32(std::uint64_t record, zf::Field f) const {
    return static_cast<std::uint32_t>(field(record, f));
  }
  std::string text(std::uint64_t pos, std::uint64_t size) const {
    if (!need(pos, size)) return {};
    return std::string(reinterpret_cast<const char*>(data_.data() + pos), size);
  }
  bool signatureAt(std::uint64_t pos, std::uint32_t sig) const {
    return fits(pos, 4) && le(pos, 4) == sig;
  }
  std::uint64_t size() const { return data_.size(); }

 private:
  std::span<const std::uint8_t> data_;
  mutable std::optional<FileError> failure_;
};

std::string hexBytes(std::uint64_t value, int bytes) {
  std::string out;
  char buf[8];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
    out += buf;
  }
  return out;
}

std::uint64_t findEndRecord(const Cursor& in) {
  if (in.size() >= zf::end::kSize) {
    std::uint64_t last = in.size() - zf::end::kSize;
    std::uint64_t first = last > zf::end::kMaxComment ? last - zf::end::kMaxComment : 0;
    for (std::uint64_t pos = last + 1; pos-- > first;) {
      if (in.signatureAt(pos, zf::end::kSignature)) return pos;
    }
  }
  if (in.signatureAt(0, zf::local::kSignature)) {
    in.refuse("Corrupted zip: can't find end of central directory");
  } else {
    in.refuse(std::string("Can't find end of central directory : is this a zip file ? If it "
                          "is, see ") +
              kGuideAddress);
  }
  return 0;
}

// ZIP64 extended information: only the fields whose 32-bit forms are saturated are present.
void readZip64Extra(const Cursor& in, std::uint64_t pos, std::uint64_t end, ZipEntry& e,
                    std::uint64_t& localOffset) {
  while (end - pos >= zf::extra::kHeaderSize) {
    std::uint16_t id = in.u16(pos, zf::extra::kId), size = in.u16(pos, zf::extra::kSize);
    std::uint64_t field = pos + zf::extra::kHeaderSize;
    std::uint64_t fieldEnd = std::min<std::uint64_t>(field + size, end);
    if (id == zf::extra::kZip64Id) {
      auto take = [&](std::uint64_t& value) {
        if (fieldEnd - field >= zf::extra::kZip64ValueSize) {
          value = in.le(field, zf::extra::kZip64ValueSize);
          field += zf::extra::kZip64ValueSize;
        }
      };
      if (e.uncompressedSize == zf::kSaturated32) take(e.uncompressedSize);
      if (e.compressedSize == zf::kSaturated32) take(e.compressedSize);
      if (localOffset == zf::kSaturated32) take(localOffset);
      return;
    }
    if (fieldEnd == end) return;
    pos = fieldEnd;
  }
}

struct Directory {
  std::uint64_t announced;
  std::uint64_t size;
  std::uint64_t offset;
  std::uint64_t recordsStart;  // the first of the end records, where the directory must stop
};

Directory findDirectory(const Cursor& in, std::uint64_t end) {
  Directory dir{in.u16(end, zf::end::kEntries), in.u32(end, zf::end::kDirectorySize),
                in.u32(end, zf::end::kDirectoryOffset), end};
  bool zip64 = in.u16(end, zf::end::kDisk) == zf::kSaturated16 ||
               in.u16(end, zf::end::kDirectoryDisk) == zf::kSaturated16 ||
               in.u16(end, zf::end::kEntriesOnDisk) == zf::kSaturated16 ||
               dir.announced == zf::kSaturated16 || dir.size == zf::kSaturated32 ||
               dir.offset == zf::kSaturated32;
  if (!zip64) return dir;
  if (end < zf::zip64locator::kSize ||
      !in.signatureAt(end - zf::zip64locator::kSize, zf::zip64locator::kSignature)) {
    in.refuse("Corrupted zip: can't find the ZIP64 end of central directory locator");
    return dir;
  }
  std::uint64_t locator = end - zf::zip64locator::kSize;
  std::uint64_t record = in.field(locator, zf::zip64locator::kEndRecordOffset);
  if (in.u32(locator, zf::zip64locator::kDisks) > 1) {
    in.refuse("Multi-volumes zip are not supported");
    return dir;
  }
  if (!in.signatureAt(record, zf::zip64end::kSignature)) {
    in.refuse("Corrupted zip: can't find the ZIP64 end of central directory");
    return dir;
  }
  return {in.field(record, zf::zip64end::kEntries), in.field(record, zf::zip64end::kDirectorySize),
          in.field(record, zf::zip64end::kDirectoryOffset), record};
}

// How far data put in front of the archive (a self-extractor's stub) shifts every recorded
// offset.
std::uint64_t prefixShift(const Cursor& in, const Directory& dir) {
  if (dir.offset > dir.recordsStart || dir.size > dir.recordsStart - dir.offset) {
    std::string missing = dir.offset > dir.recordsStart
                              ? decimalSum(dir.offset - dir.recordsStart, dir.size)
                              : std::to_string(dir.size - (dir.recordsStart - dir.offset));
    in.refuse("Corrupted zip: missing " + missing + " bytes.");
    return 0;
  }
  std::uint64_t extra = dir.recordsStart - dir.size - dir.offset;
  if (extra > 0 && !in.signatureAt(dir.offset, zf::central::kSignature) &&
      in.signatureAt(dir.offset + extra, zf::central::kSignature)) {
    return extra;
  }
  return 0;
}

// One directory record; answers the offset of its local header as recorded.
std::uint64_t readDirectoryRecord(const Cursor& in, std::uint64_t pos, ZipEntry& e,
                                  std::uint64_t& next) {
  namespace cd = zf::central;
  if (!in.need(pos, cd::kSize)) return 0;
  e.versionMadeBy = in.u16(pos, cd::kVersionMadeBy);
  e.flags = in.u16(pos, cd::kFlags);
  e.method = in.u16(pos, cd::kMethod);
  e.dosTime = in.u16(pos, cd::kTime);
  e.dosDate = in.u16(pos, cd::kDate);
  e.crc = in.u32(pos, cd::kCrc);
  e.compressedSize = in.u32(pos, cd::kCompressedSize);
  e.uncompressedSize = in.u32(pos, cd::kUncompressedSize);
  std::uint64_t nameLen = in.u16(pos, cd::kNameLength), extraLen = in.u16(pos, cd::kExtraLength),
                commentLen = in.u16(pos, cd::kCommentLength);
  e.internalAttributes = in.u16(pos, cd::kInternalAttributes);
  e.externalAttributes = in.u32(pos, cd::kExternalAttributes);
  std::uint64_t localOffset = in.u32(pos, cd::kLocalHeaderOffset);
  std::uint64_t name = pos + cd::kSize, extra = name + nameLen, comment = extra + extraLen;
  e.name = in.text(name, nameLen);
  if (in.need(extra, extraLen)) readZip64Extra(in, extra, comment, e, localOffset);
  e.comment = in.text(comment, commentLen);
  next = comment + commentLen;
  return localOffset;
}

void checkLocalHeader(const Cursor& in, std::uint64_t lh, ZipEntry& e) {
  std::uint32_t sig = in.u32(lh, zf::local::kSignatureField);
  if (sig != zf::local::kSignature) {
    in.refuse("Corrupted zip or bug: unexpected signature (" + hexBytes(sig, 4) + ", expected " +
              hexBytes(zf::local::kSignature, 4) + ")");
    return;
  }
  if (e.flags & zf::kFlagEncrypted) return in.refuse("Encrypted zip are not supported");
  if (e.method != zf::kStored && e.method != zf::kDeflated) {
    return in.refuse("Corrupted zip : compression " + hexBytes(e.method, 2) +
                     " unknown (inner file : " + e.name + ")");
  }
  e.dataOffset = lh + zf::local::kSize + in.u16(lh, zf::local::kNameLength) +
                 in.u16(lh, zf::local::kExtraLength);
  in.need(e.dataOffset, e.compressedSize);
}

// DEFLATE produces at most this many bytes per compressed byte, so no honest entry is larger.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Inflation goes through a buffer of this size, kept on the heap: a WebAssembly stack is small.
constexpr std::size_t kInflateChunk = 64 * 1024;

// The most an entry can unpack to: what it records, unless its data could not hold that much.
// Room is set aside by this, never by a recorded size alone.
std::uint64_t plausibleSize(const ZipEntry& entry) {
  if (entry.method == zf::kStored) return entry.compressedSize;
  std::uint64_t couldHold =
      entry.compressedSize >
              (std::numeric_limits<std::uint64_t>::max() - kInflateChunk) / kMaxDeflateRatio
          ? std::numeric_limits<std::uint64_t>::max()
          : entry.compressedSize * kMaxDeflateRatio + kInflateChunk;
  return std::min(entry.uncompressedSize, couldHold);
}

// Room to set aside before inflating: the recorded size when the data could really hold it and
// the budget allows it; a false one costs no more than what the data could honestly unpack to.
std::uint64_t roomFor(const ZipEntry& entry, const InflateBudget& budget) {
  return std::min(plausibleSize(entry), budget.remaining);
}

bool takeFromBudget(InflateBudget& budget, std::uint64_t bytes) {
  if (bytes > budget.remaining) return false;
  budget.remaining -= bytes;
  return true;
}

}  // namespace

std::string tooLargeMessage() {
  return "This file expands to more than " + std::to_string(kMaxInflatedBytes >> 20) +
         " MB when unpacked, which is more than can be converted.";
}

FileResult<ZipArchive> openZip(std::span<const std::uint8_t> data) {
  Cursor in(data);
  ZipArchive archive;
  archive.data = data;
  std::uint64_t end = findEndRecord(in);
  if (in.failed()) return in.failure();
  archive.comment = in.text(end + zf::end::kSize, in.u16(end, zf::end::kCommentLength));
  if (in.failed()) return in.failure();
  Directory dir = findDirectory(in, end);
  if (in.failed()) return in.failure();
  std::uint64_t shift = prefixShift(in, dir);
  if (in.failed()) return in.failure();

  std::vector<std::uint64_t> localOffsets;
  for (std::uint64_t pos = dir.offset + shift; in.signatureAt(pos, zf::central::kSignature);) {
    ZipEntry e;
    std::uint64_t localOffset = readDirectoryRecord(in, pos, e, pos);
    if (in.failed()) return in.failure();
    archive.entries.push_back(std::move(e));
    // An offset past the data is refused below, where its header is looked for.
    localOffsets.push_back(localOffset > in.size() ? localOffset : localOffset + shift);
  }
  if (dir.announced != 0 && archive.entries.empty()) {
    return FileError{"Corrupted zip or bug: expected " + std::to_string(dir.announced) +
                     " records in central dir, got 0"};
  }
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    checkLocalHeader(in, localOffsets[i], archive.entries[i]);
    if (in.failed()) return in.failure();
  }
  if (auto names = checkUniqueEntryNames(archive.entries); !names)
    return std::move(names).failure();
  return archive;
}

std::span<const std::uint8_t> rawZipData(const ZipArchive& archive, const ZipEntry& entry) {
  return archive.data.subspan(entry.dataOffset, entry.compressedSize);
}

FileResult<std::string> readZipEntry(const ZipArchive& archive, const ZipEntry& entry,
                                     InflateBudget& budget) {
  auto raw = rawZipData(archive, entry);
  if (entry.method == zf::kStored) {
    if (!takeFromBudget(budget, raw.size())) return FileError{tooLargeMessage()};
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(roomFor(entry, budget)));
  ZlibStream<inflateEnd> stream([](z_streamp zs) { return inflateInit2(zs, -MAX_WBITS); });
  if (!stream.ready()) return FileError{outOfMemoryMessage()};
  z_stream& zs = *stream;
  zs.next_in = const_cast<Bytef*>(raw.data());
  std::unique_ptr<char[]> chunk(new char[kInflateChunk]);
  std::size_t unread = raw.size();
  for (int rc = Z_OK; rc != Z_STREAM_END;) {
    if (zs.avail_in == 0) {
      // zlib counts input in uInt: hand it over in pieces it can count.
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(unread, UINT_MAX));
      unread -= zs.avail_in;
    }
    zs.next_out = reinterpret_cast<Bytef*>(chunk.get());
    zs.avail_out = kInflateChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_MEM_ERROR) return FileError{outOfMemoryMessage()};
    std::size_t produced = kInflateChunk - zs.avail_out;
    if (!takeFromBudget(budget, produced)) return FileError{tooLargeMessage()};
    out.append(chunk.get(), produced);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      return FileError{"Corrupted zip : invalid compressed data (inner file : " + entry.name + ")"};
    }
  }
  // Room set aside for a size the entry did not reach is given back rather than kept with it. A
  // copy, not shrink_to_fit: built without exceptions, one C++ library leaves that undone.
  if (out.capacity() - out.size() > kInflateChunk) return std::string(out);
  return out;
}

}  // namespace qarvo
