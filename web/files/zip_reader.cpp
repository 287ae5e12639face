// Opens a zip archive from memory: finds the end record (and the ZIP64 records it announces),
// reads the central directory and every local header, and refuses what we cannot read with
// the messages the page shows. Entry checksums are not verified.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/file_error.h"
#include "files/files.h"
#include "files/zip_archive.h"

namespace qarvo {
namespace {

// Each record type begins with this 32-bit value, read little-endian.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;

// Where a damaged or foreign file sends the user for help.
constexpr const char* kGuideAddress = "README.md#damaged-files";

// Every read is bounds-checked through need(), which throws; there is no refusal state, so the
// first problem ends openZip.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}
  void need(std::uint64_t pos, std::uint64_t size) const {
    // The second test catches pos+size wrapping past 64 bits.
    if (pos + size > data_.size() || pos + size < pos) {
      throw FileError("End of data reached (data length = " + std::to_string(data_.size()) +
                      ", asked index = " + std::to_string(pos + size) + "). Corrupted zip ?");
    }
  }
  std::uint64_t le(std::uint64_t pos, int bytes) const {
    need(pos, bytes);
    std::uint64_t v = 0;
    // Builds the value from the highest byte down, so the first byte in the data is the least
    // significant.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data_[pos + i];
    return v;
  }
  std::uint16_t u16(std::uint64_t pos) const { return static_cast<std::uint16_t>(le(pos, 2)); }
  std::uint32_t u32(std::uint64_t pos) const { return static_cast<std::uint32_t>(le(pos, 4)); }
  std::uint64_t u64(std::uint64_t pos) const { return le(pos, 8); }
  std::string text(std::uint64_t pos, std::uint64_t size) const {
    need(pos, size);
    return std::string(reinterpret_cast<const char*>(data_.data() + pos), size);
  }
  bool signatureAt(std::uint64_t pos, std::uint32_t sig) const {
    // Answers false instead of throwing when fewer than 4 bytes remain.
    return pos + 4 <= data_.size() && le(pos, 4) == sig;
  }
  std::uint64_t size() const { return data_.size(); }

 private:
  std::span<const std::uint8_t> data_;
};

// Prints bytes lowest first, as they lie in the file: 0x0102 with 2 bytes gives "\x02\x01".
std::string hexBytes(std::uint64_t value, int bytes) {
  std::string out;
  char buf[8];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
    out += buf;
  }
  return out;
}

// The end record is 22 bytes followed by a comment of up to 0xFFFF bytes, so the scan runs
// backward over that window and the last match wins. For a 100-byte file it tries positions 78
// down to 0.
std::uint64_t findEndRecord(const Cursor& in) {
  if (in.size() >= 22) {
    std::uint64_t last = in.size() - 22;
    std::uint64_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (std::uint64_t pos = last + 1; pos-- > first;) {
      if (in.signatureAt(pos, kEndRecord)) return pos;
    }
  }
  // A file that starts with a local header is called a damaged zip, not a foreign file.
  if (in.signatureAt(0, kLocalHeader)) {
    throw FileError("Corrupted zip: can't find end of central directory");
  }
  throw FileError(std::string("Can't find end of central directory : is this a zip file ? If it "
                              "is, see ") +
                  kGuideAddress);
}

// ZIP64 extended information: only the fields whose 32-bit forms are saturated are present.
void readZip64Extra(const Cursor& in, std::uint64_t pos, std::uint64_t end, ZipEntry& e,
                    std::uint64_t& localOffset) {
  // Each extra block has a 4-byte header: id, then data size.
  while (pos + 4 <= end) {
    std::uint16_t id = in.u16(pos), size = in.u16(pos + 2);
    std::uint64_t field = pos + 4, fieldEnd = std::min<std::uint64_t>(field + size, end);
    if (id == 0x0001) {
      auto take = [&](std::uint64_t& value) {
        // Values come in a fixed order, each only if its 32-bit form was saturated and 8 bytes
        // remain in the block.
        if (field + 8 <= fieldEnd) {
          value = in.u64(field);
          field += 8;
        }
      };
      if (e.uncompressedSize == 0xFFFFFFFF) take(e.uncompressedSize);
      if (e.compressedSize == 0xFFFFFFFF) take(e.compressedSize);
      if (localOffset == 0xFFFFFFFF) take(localOffset);
      return;
    }
    // May step past end, which ends the loop.
    pos = field + size;
  }
}

}  // namespace

std::string tooLargeMessage() {
  // Shifting by 20 turns bytes into whole MB, rounded down.
  return "This file expands to more than " + std::to_string(MAX_INFLATED_BYTES >> 20) +
         " MB when unpacked, which is more than can be converted.";
}

ZipArchive openZip(std::span<const std::uint8_t> data) {
  Cursor in(data);
  ZipArchive archive;
  archive.data = data;
  std::uint64_t end = findEndRecord(in);
  std::uint64_t announced = in.u16(end + 10);
  std::uint64_t dirSize = in.u32(end + 12);
  std::uint64_t dirOffset = in.u32(end + 16);
  archive.comment = in.text(end + 22, in.u16(end + 20));

  std::uint64_t recordsStart = end;
  // Any saturated field in the end record means the real values are in the ZIP64 records.
  bool zip64 = in.u16(end + 4) == 0xFFFF || in.u16(end + 6) == 0xFFFF ||
               in.u16(end + 8) == 0xFFFF || announced == 0xFFFF || dirSize == 0xFFFFFFFF ||
               dirOffset == 0xFFFFFFFF;
  if (zip64) {
    // The 20-byte ZIP64 locator sits immediately before the end record.
    if (end < 20 || !in.signatureAt(end - 20, kZip64Locator)) {
      throw FileError("Corrupted zip: can't find the ZIP64 end of central directory locator");
    }
    std::uint64_t recordOffset = in.u64(end - 20 + 8);
    if (in.u32(end - 20 + 16) > 1) throw FileError("Multi-volumes zip are not supported");
    if (!in.signatureAt(recordOffset, kZip64EndRecord)) {
      throw FileError("Corrupted zip: can't find the ZIP64 end of central directory");
    }
    announced = in.u64(recordOffset + 32);
    dirSize = in.u64(recordOffset + 40);
    dirOffset = in.u64(recordOffset + 48);
    // The directory must now end before the ZIP64 record rather than before the plain one.
    recordsStart = recordOffset;
  }

  // Data put in front of an archive (a self-extractor's stub) shifts every recorded offset.
  std::uint64_t shift = 0;
  // The directory must end no later than the records that follow it.
  if (dirOffset + dirSize > recordsStart) {
    throw FileError("Corrupted zip: missing " + std::to_string(dirOffset + dirSize - recordsStart) +
                    " bytes.");
  }
  // A 1000-byte stub in front moves a recorded 5000 to a real 6000, leaving extra = 1000. That
  // extra becomes the shift only if the signature is found at the shifted place and not at the
  // recorded one.
  std::uint64_t extra = recordsStart - (dirOffset + dirSize);
  if (extra > 0 && !in.signatureAt(dirOffset, kCentralHeader) &&
      in.signatureAt(dirOffset + extra, kCentralHeader)) {
    shift = extra;
  }

  std::vector<std::uint64_t> localOffsets;
  // Records are read for as long as signatures continue; the announced count does not bound the
  // loop.
  for (std::uint64_t pos = dirOffset + shift; in.signatureAt(pos, kCentralHeader);) {
    ZipEntry e;
    in.need(pos, 46);
    e.versionMadeBy = in.u16(pos + 4);
    e.flags = in.u16(pos + 8);
    e.method = in.u16(pos + 10);
    e.dosTime = in.u16(pos + 12);
    e.dosDate = in.u16(pos + 14);
    e.crc = in.u32(pos + 16);
    e.compressedSize = in.u32(pos + 20);
    e.uncompressedSize = in.u32(pos + 24);
    std::uint16_t nameLen = in.u16(pos + 28), extraLen = in.u16(pos + 30),
                  commentLen = in.u16(pos + 32);
    e.internalAttributes = in.u16(pos + 36);
    e.externalAttributes = in.u32(pos + 38);
    // The ZIP64 extra below may replace this value.
    std::uint64_t localOffset = in.u32(pos + 42);
    e.name = in.text(pos + 46, nameLen);
    in.need(pos + 46 + nameLen, extraLen);
    readZip64Extra(in, pos + 46 + nameLen, pos + 46 + nameLen + extraLen, e, localOffset);
    e.comment = in.text(pos + 46 + nameLen + extraLen, commentLen);
    archive.entries.push_back(std::move(e));
    localOffsets.push_back(localOffset + shift);
    // Fixed 46 bytes plus the three variable parts, widened to 64 bits before adding.
    pos += 46ull + nameLen + extraLen + commentLen;
  }
  // The announced count is compared only when no records at all were found.
  if (announced != 0 && archive.entries.empty()) {
    throw FileError("Corrupted zip or bug: expected " + std::to_string(announced) +
                    " records in central dir, got 0");
  }

  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    ZipEntry& e = archive.entries[i];
    std::uint64_t lh = localOffsets[i];
    std::uint32_t sig = in.u32(lh);
    if (sig != kLocalHeader) {
      throw FileError("Corrupted zip or bug: unexpected signature (" + hexBytes(sig, 4) +
                      ", expected " + hexBytes(kLocalHeader, 4) + ")");
    }
    // Bit 0 of the flags marks encryption.
    if (e.flags & 0x1) throw FileError("Encrypted zip are not supported");
    // Only methods 0 (stored) and 8 (deflate) are read.
    if (e.method != 0 && e.method != 8) {
      throw FileError("Corrupted zip : compression " + hexBytes(e.method, 2) +
                      " unknown (inner file : " + e.name + ")");
    }
    // Uses the local header's own name and extra lengths, which can differ from the directory's.
    e.dataOffset = lh + 30 + in.u16(lh + 26) + in.u16(lh + 28);
    in.need(e.dataOffset, e.compressedSize);
  }
  return archive;
}

// Relies on openZip having checked that this range lies within the data.
std::span<const std::uint8_t> rawZipData(const ZipArchive& archive, const ZipEntry& entry) {
  return archive.data.subspan(entry.dataOffset, entry.compressedSize);
}

std::string readZipEntry(const ZipArchive& archive, const ZipEntry& entry, InflateBudget& budget) {
  auto raw = rawZipData(archive, entry);
  if (entry.method == 0) {
    if (raw.size() > budget.remaining) throw FileError(tooLargeMessage());
    budget.remaining -= raw.size();
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
  }
  std::string out;
  // The recorded size is only a hint: a damaged or hostile entry may claim anything.
  out.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>({entry.uncompressedSize, budget.remaining, 64ull << 20})));
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  zs.next_in = const_cast<Bytef*>(raw.data());
  zs.avail_in = static_cast<uInt>(raw.size());
  int rc = Z_OK;
  // The 64 KiB output buffer is on the stack.
  char chunk[65536];
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    std::size_t produced = sizeof chunk - zs.avail_out;
    // The budget is checked before anything is appended, so output beyond it is never kept.
    if (produced > budget.remaining) {
      inflateEnd(&zs);
      throw FileError(tooLargeMessage());
    }
    budget.remaining -= produced;
    out.append(chunk, produced);
    if (rc == Z_STREAM_END) break;
    // No output with no input left means the data ended before the stream did.
    if (rc != Z_OK || (produced == 0 && zs.avail_in == 0)) {
      inflateEnd(&zs);
      throw FileError("Corrupted zip : invalid compressed data (inner file : " + entry.name + ")");
    }
  }
  inflateEnd(&zs);
  return out;
}

}  // namespace qarvo
