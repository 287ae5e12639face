// Builds a zip archive in memory. Records carry no extra fields and no data descriptors, so
// every size sits in the local header where any reader looks first. Nothing is written in ZIP64
// form: an archive whose sizes, offsets or count do not fit the plain records is refused.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>

#include "files/file_error.h"
#include "files/zip/zip_archive.h"
#include "files/zip/zip_format.h"
#include "files/zip/zip_zlib_stream.h"

namespace qarvo {
namespace {

namespace zf = zipformat;

template <std::size_t N>
using Record = std::array<std::uint8_t, N>;

template <std::size_t N>
void set(Record<N>& record, zf::Field field, std::uint64_t value) {
  for (int i = 0; i < field.width; ++i) {
    record[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

template <std::size_t N>
void append(std::vector<std::uint8_t>& out, const Record<N>& record) {
  out.insert(out.end(), record.begin(), record.end());
}

void putText(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::uint32_t crcOf(std::span<const std::uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large contents in pieces.
  for (std::size_t pos = 0; pos < data.size();) {
    std::size_t n = std::min<std::size_t>(data.size() - pos, 1u << 30);
    crc = crc32(crc, data.data() + pos, static_cast<uInt>(n));
    pos += n;
  }
  return static_cast<std::uint32_t>(crc);
}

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

[[noreturn]] void refuseTooMuch() {
  throw FileError("This file holds too much to be written back as one archive.");
}

}  // namespace

DeflatedContent deflateContent(std::string_view content) {
  ZlibStream<deflateEnd> stream([](z_streamp zs) {
    return deflateInit2(zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  });
  z_stream& zs = *stream;
  // Room for the worst case, left untouched beyond what the output fills: a zero-filled buffer
  // would take as much memory as the text itself.
  std::size_t bound = deflateBound(&zs, static_cast<uLong>(content.size()));
  std::unique_ptr<Bytef[]> room(new Bytef[bound]);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = room.get();
  zs.avail_out = static_cast<uInt>(bound);
  int rc = deflate(&zs, Z_FINISH);
  DeflatedContent out;
  out.packed.assign(reinterpret_cast<const char*>(room.get()), zs.total_out);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  out.crc = crcOf(bytesOf(content));
  out.size = content.size();
  return out;
}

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

void ZipWriter::reserve(std::uint64_t bytes) {
  // Only a hint, and one worked out from sizes an archive declares: room that cannot be had is
  // left to growth while writing, which needs no more than the archive really takes.
  std::uint64_t most = std::min<std::uint64_t>(zf::kSaturated32, out_.max_size());
  try {
    out_.reserve(static_cast<std::size_t>(std::min(bytes, most)));
  } catch (const std::bad_alloc&) {
  }
}

void ZipWriter::addRecord(ZipEntry e, std::span<const std::uint8_t> data) {
  // Saturated values would announce ZIP64 records to a reader: each must stay below them, the
  // count of entries in the end record included.
  if (written_.size() + 1 >= zf::kSaturated16 || e.name.size() > zf::kSaturated16 ||
      e.comment.size() > zf::kSaturated16 || e.compressedSize >= zf::kSaturated32 ||
      e.uncompressedSize >= zf::kSaturated32 ||
      out_.size() + zf::local::kSize + e.name.size() + data.size() >= zf::kSaturated32) {
    refuseTooMuch();
  }
  e.flags &= static_cast<std::uint16_t>(~zf::kFlagDataDescriptor);  // sizes are known
  std::uint64_t offset = out_.size();
  Record<zf::local::kSize> header{};
  set(header, zf::local::kSignatureField, zf::local::kSignature);
  setSharedFields(header, kInLocalHeader, e);
  set(header, zf::local::kExtraLength, 0);
  append(out_, header);
  putText(out_, e.name);
  out_.insert(out_.end(), data.begin(), data.end());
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

void ZipWriter::addDeflated(std::string_view name, const DeflatedContent& content,
                            DosDateTime when) {
  ZipEntry e = freshEntry(name, when);
  e.method = zf::kDeflated;
  e.crc = content.crc;
  e.compressedSize = content.packed.size();
  e.uncompressedSize = content.size;
  addRecord(std::move(e), bytesOf(content.packed));
}

void ZipWriter::addStoredCopy(const ZipEntry& source, std::string_view content) {
  ZipEntry e = source;
  auto data = bytesOf(content);
  e.flags &= zf::kFlagUtf8Name;
  e.method = zf::kStored;
  e.crc = crcOf(data);
  e.compressedSize = e.uncompressedSize = content.size();
  addRecord(std::move(e), data);
}

void ZipWriter::addRawCopy(const ZipEntry& source, std::span<const std::uint8_t> data) {
  addRecord(source, data);
}

std::vector<std::uint8_t> ZipWriter::finish(std::string_view archiveComment) {
  if (archiveComment.size() > zf::end::kMaxComment) refuseTooMuch();
  std::uint64_t dirOffset = out_.size();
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
    append(out_, record);
    putText(out_, e.name);
    putText(out_, e.comment);
  }
  std::uint64_t dirSize = out_.size() - dirOffset;
  if (out_.size() >= zf::kSaturated32) refuseTooMuch();
  Record<zf::end::kSize> end{};
  set(end, zf::end::kSignatureField, zf::end::kSignature);
  set(end, zf::end::kDisk, 0);
  set(end, zf::end::kDirectoryDisk, 0);
  set(end, zf::end::kEntriesOnDisk, written_.size());
  set(end, zf::end::kEntries, written_.size());
  set(end, zf::end::kDirectorySize, dirSize);
  set(end, zf::end::kDirectoryOffset, dirOffset);
  set(end, zf::end::kCommentLength, archiveComment.size());
  append(out_, end);
  putText(out_, archiveComment);
  written_.clear();
  return std::move(out_);
}

}  // namespace qarvo
