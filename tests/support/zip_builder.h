// The tests' own zip writer, written apart from the product's from the record layouts alone, so
// that what our reader is shown is never only what our writer makes. It builds each fixture byte
// by byte: stored or deflated entries, entry comments, folders, any external attributes, faked
// methods and flags, ZIP64 sizes in one directory record or every record in ZIP64 form, and
// hand-damaged records. The file tests, the benchmarks and the fuzz targets all use it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo::test {

struct FixtureEntry {
  std::string name;
  std::string content;
  bool deflate = true;  // a folder (a name ending in '/') is stored whatever this says
  std::string comment = {};
  std::uint16_t method = 0xFFFF;  // overrides the method written, to fake unknown ones
  std::uint16_t flags = 0;
  std::uint16_t dosTime = 0x6000, dosDate = 0x5821;
  // Content already deflated, shared between entries, with the size it unpacks to (its
  // checksum is left 0: the reader does not verify it).
  const std::string* packed = nullptr;
  std::uint64_t unpackedSize = 0;
  // A size declared in a ZIP64 extra field of the directory record instead of the content's own
  // (both 32-bit size fields then saturated), as a ZIP64 writer records it.
  std::optional<std::uint64_t> zip64Size = std::nullopt;
  // The directory record's external attributes; by default the DOS folder bit for a folder.
  std::optional<std::uint32_t> externalAttributes = std::nullopt;
};

inline void put(std::string& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string rawDeflate(std::string_view in) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, in.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// With `zip64`, every record takes its ZIP64 form: sizes and offset in the extra fields (the
// 32-bit fields saturated), a ZIP64 end record and its locator before the end record.
inline std::string buildZip(const std::vector<FixtureEntry>& entries, std::string_view comment = {},
                            bool zip64 = false) {
  constexpr std::uint64_t kSaturated = 0xFFFFFFFF;
  std::string out, dir;
  const std::uint16_t version = zip64 ? 45 : 20;
  for (const auto& e : entries) {
    bool folder = !e.name.empty() && e.name.back() == '/';
    std::string data = e.packed               ? *e.packed
                       : e.deflate && !folder ? rawDeflate(e.content)
                                              : e.content;
    std::uint16_t method = e.method != 0xFFFF ? e.method : (e.deflate && !folder ? 8 : 0);
    auto crc =
        e.packed
            ? 0u
            : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                                               static_cast<uInt>(e.content.size())));
    std::uint64_t size = e.packed ? e.unpackedSize : e.content.size();
    std::uint64_t offset = out.size();
    std::string localExtra, extra;
    if (zip64) {
      put(localExtra, 0x0001, 2);
      put(localExtra, 16, 2);
      put(localExtra, size, 8);
      put(localExtra, data.size(), 8);
      put(extra, 0x0001, 2);
      put(extra, 24, 2);
      put(extra, size, 8);
      put(extra, data.size(), 8);
      put(extra, offset, 8);
    } else if (e.zip64Size) {
      put(extra, 0x0001, 2);
      put(extra, 16, 2);
      put(extra, *e.zip64Size, 8);
      put(extra, data.size(), 8);
    }
    put(out, 0x04034b50, 4);
    put(out, version, 2);
    put(out, e.flags, 2);
    put(out, method, 2);
    put(out, e.dosTime, 2);
    put(out, e.dosDate, 2);
    put(out, crc, 4);
    put(out, zip64 ? kSaturated : data.size(), 4);
    put(out, zip64 ? kSaturated : size, 4);
    put(out, e.name.size(), 2);
    put(out, localExtra.size(), 2);
    out += e.name;
    out += localExtra;
    out += data;
    bool saturated = zip64 || e.zip64Size;
    put(dir, 0x02014b50, 4);
    put(dir, version, 2);
    put(dir, version, 2);
    put(dir, e.flags, 2);
    put(dir, method, 2);
    put(dir, e.dosTime, 2);
    put(dir, e.dosDate, 2);
    put(dir, crc, 4);
    put(dir, saturated ? kSaturated : data.size(), 4);
    put(dir, saturated ? kSaturated : size, 4);
    put(dir, e.name.size(), 2);
    put(dir, extra.size(), 2);
    put(dir, e.comment.size(), 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, e.externalAttributes.value_or(folder ? 0x10 : 0), 4);
    put(dir, zip64 ? kSaturated : offset, 4);
    dir += e.name;
    dir += extra;
    dir += e.comment;
  }
  std::uint64_t dirOffset = out.size();
  out += dir;
  if (zip64) {
    std::uint64_t record = out.size();
    put(out, 0x06064b50, 4);
    put(out, 44, 8);  // the record's size after this field
    put(out, 45, 2);
    put(out, 45, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, entries.size(), 8);
    put(out, entries.size(), 8);
    put(out, dir.size(), 8);
    put(out, dirOffset, 8);
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, record, 8);
    put(out, 1, 4);
  }
  put(out, 0x06054b50, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, zip64 ? 0xFFFF : entries.size(), 2);
  put(out, zip64 ? 0xFFFF : entries.size(), 2);
  put(out, zip64 ? kSaturated : dir.size(), 4);
  put(out, zip64 ? kSaturated : dirOffset, 4);
  put(out, comment.size(), 2);
  out += comment;
  return out;
}

inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace qarvo::test
