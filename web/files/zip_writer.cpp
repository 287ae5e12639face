// Builds a zip archive in memory. Records carry no extra fields and no data descriptors, so
// every size sits in the local header where any reader looks first.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "files/file_error.h"
#include "files/zip_archive.h"

namespace qarvo {
namespace {

// Bit 11 of the general-purpose flags, which marks the entry name as UTF-8.
constexpr std::uint16_t kUtf8Name = 0x0800;

// Appends the low `bytes` bytes of value, least significant first, which is the byte order of
// every zip field; put(out, 0x04034b50, 4) appends 50 4b 03 04.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::uint32_t crcOf(std::span<const std::uint8_t> data) {
  // Starts from zlib's initial CRC value, so empty data yields 0.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large contents in pieces.
  for (std::size_t pos = 0; pos < data.size();) {
    // Pieces are at most 1 GiB so that each length fits in uInt; 3 GiB of content is hashed in
    // three calls.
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
  // Any byte of 0x80 or above sets the UTF-8 flag. A name that is pure ASCII leaves the flags as
  // they were.
  for (unsigned char c : name) {
    if (c >= 0x80) e.flags |= kUtf8Name;
  }
  // A trailing slash names a folder, and 0x10 is the DOS directory attribute.
  if (!name.empty() && name.back() == '/') e.externalAttributes = 0x10;
  return e;
}

// The fields that a local header and its central-directory record hold alike, from the version
// needed to extract up to the name length.
void putSharedFields(std::vector<std::uint8_t>& out, const ZipEntry& e) {
  // Readers need version 2.0 for deflate and for folders, and 1.0 for a plain stored file.
  const std::uint16_t needed = e.method == 8 || e.isFolder() ? 20 : 10;
  put(out, needed, 2);
  put(out, e.flags, 2);
  put(out, e.method, 2);
  put(out, e.dosTime, 2);
  put(out, e.dosDate, 2);
  put(out, e.crc, 4);
  put(out, e.compressedSize, 4);
  put(out, e.uncompressedSize, 4);
  put(out, e.name.size(), 2);
}

}  // namespace

DeflatedContent deflateContent(std::string_view content) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  // Negative window bits give raw deflate, with no zlib header or checksum, which is the form
  // method 8 expects inside a zip record.
  if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  // Room for the worst case, left untouched beyond what the output fills: a zero-filled buffer
  // would take as much memory as the text itself.
  std::size_t bound = deflateBound(&zs, static_cast<uLong>(content.size()));
  std::unique_ptr<Bytef[]> room(new Bytef[bound]);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = room.get();
  zs.avail_out = static_cast<uInt>(bound);
  // One Z_FINISH call is enough because the room is deflateBound's worst case.
  int rc = deflate(&zs, Z_FINISH);
  DeflatedContent out;
  // The output is copied before deflateEnd releases the stream.
  out.packed.assign(reinterpret_cast<const char*>(room.get()), zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  // The CRC covers the uncompressed text, not the packed bytes.
  out.crc = crcOf(bytesOf(content));
  out.size = content.size();
  return out;
}

DosDateTime dosNowUtc() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  int year = t.tm_year + 1900;
  // DOS dates count years from 1980, so an earlier clock is clamped to a year field of 0.
  if (year < 1980) year = 1980;
  DosDateTime d;
  // DOS time has two-second resolution: 14:37:58 becomes (14<<11)|(37<<5)|29 = 29885.
  d.time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  d.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  return d;
}

void ZipWriter::reserve(std::uint64_t bytes) {
  // Capped at 0xFFFFFFFF bytes because 32-bit offsets bound any archive this writer finishes.
  out_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFull)));
}

void ZipWriter::addRecord(ZipEntry e, std::span<const std::uint8_t> data) {
  // The end record counts entries in 16 bits and all offsets are 32-bit. The check adds the
  // 30-byte fixed local header, the name and the data to the current size.
  if (written_.size() >= 0xFFFF ||
      out_.size() + data.size() + 30 + e.name.size() >= 0xFFFFFFFFull) {
    throw FileError("This file holds too much to be written back as one archive.");
  }
  e.flags &= static_cast<std::uint16_t>(~0x0008);  // sizes are known: no data descriptor
  // The record's start offset is kept for the central-directory record that finish writes later.
  std::uint64_t offset = out_.size();
  put(out_, 0x04034b50, 4);
  putSharedFields(out_, e);
  // The extra-field length is 0: records carry no extra fields.
  put(out_, 0, 2);
  putText(out_, e.name);
  out_.insert(out_.end(), data.begin(), data.end());
  written_.push_back({std::move(e), offset});
}

void ZipWriter::addStored(std::string_view name, std::string_view content, DosDateTime when) {
  ZipEntry e = freshEntry(name, when);
  auto data = bytesOf(content);
  e.method = 0;
  e.crc = crcOf(data);
  e.compressedSize = e.uncompressedSize = content.size();
  addRecord(std::move(e), data);
}

void ZipWriter::addDeflated(std::string_view name, const DeflatedContent& content,
                            DosDateTime when) {
  ZipEntry e = freshEntry(name, when);
  e.method = 8;
  e.crc = content.crc;
  e.compressedSize = content.packed.size();
  e.uncompressedSize = content.size;
  addRecord(std::move(e), bytesOf(content.packed));
}

void ZipWriter::addStoredCopy(const ZipEntry& source, std::string_view content) {
  ZipEntry e = source;
  auto data = bytesOf(content);
  // Of the source's flags, only the UTF-8 name bit is kept, because the content is rewritten as
  // stored.
  e.flags &= kUtf8Name;
  e.method = 0;
  e.crc = crcOf(data);
  e.compressedSize = e.uncompressedSize = content.size();
  addRecord(std::move(e), data);
}

void ZipWriter::addRawCopy(const ZipEntry& source, std::span<const std::uint8_t> data) {
  // The source entry goes in unchanged, so its method, CRC and sizes must already describe data.
  addRecord(source, data);
}

std::vector<std::uint8_t> ZipWriter::finish(std::string_view archiveComment) {
  // The central directory starts right after the last local record.
  std::uint64_t dirOffset = out_.size();
  for (const auto& w : written_) {
    const ZipEntry& e = w.entry;
    put(out_, 0x02014b50, 4);
    put(out_, e.versionMadeBy, 2);
    putSharedFields(out_, e);
    // The extra-field length is 0, then comes the comment length, then 0 for the disk on which the
    // file starts.
    put(out_, 0, 2);
    put(out_, e.comment.size(), 2);
    put(out_, 0, 2);
    put(out_, e.internalAttributes, 2);
    put(out_, e.externalAttributes, 4);
    put(out_, w.localOffset, 4);
    putText(out_, e.name);
    putText(out_, e.comment);
  }
  std::uint64_t dirSize = out_.size() - dirOffset;
  // Checked after the directory is written, because its records may push the archive past 32-bit
  // offsets.
  if (out_.size() >= 0xFFFFFFFFull) {
    throw FileError("This file holds too much to be written back as one archive.");
  }
  put(out_, 0x06054b50, 4);
  // This disk's number and the directory's start disk are both 0 for a single-part archive.
  put(out_, 0, 2);
  put(out_, 0, 2);
  // Entries on this disk and entries in total are the same count.
  put(out_, written_.size(), 2);
  put(out_, written_.size(), 2);
  put(out_, dirSize, 4);
  put(out_, dirOffset, 4);
  put(out_, archiveComment.size(), 2);
  putText(out_, archiveComment);
  written_.clear();
  return std::move(out_);
}

}  // namespace qarvo
