// Builds small zip archives for the tests, byte by byte, so each fixture shows one fault:
// stored or deflated entries, entry comments, folders, ZIP64 sizes, and hand-damaged records.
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
  bool deflate = true;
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

inline std::string buildZip(const std::vector<FixtureEntry>& entries,
                            std::string_view comment = {}) {
  std::string out, dir;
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
    std::size_t offset = out.size();
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, e.flags, 2);
    put(out, method, 2);
    put(out, e.dosTime, 2);
    put(out, e.dosDate, 2);
    put(out, crc, 4);
    put(out, data.size(), 4);
    std::uint64_t size = e.packed ? e.unpackedSize : e.content.size();
    put(out, size, 4);
    put(out, e.name.size(), 2);
    put(out, 0, 2);
    out += e.name;
    out += data;
    put(dir, 0x02014b50, 4);
    put(dir, 20, 2);
    put(dir, 20, 2);
    put(dir, e.flags, 2);
    put(dir, method, 2);
    put(dir, e.dosTime, 2);
    put(dir, e.dosDate, 2);
    put(dir, crc, 4);
    std::string extra;
    if (e.zip64Size) {
      put(extra, 0x0001, 2);
      put(extra, 16, 2);
      put(extra, *e.zip64Size, 8);
      put(extra, data.size(), 8);
    }
    put(dir, e.zip64Size ? 0xFFFFFFFF : data.size(), 4);
    put(dir, e.zip64Size ? 0xFFFFFFFF : size, 4);
    put(dir, e.name.size(), 2);
    put(dir, extra.size(), 2);
    put(dir, e.comment.size(), 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, folder ? 0x10 : 0, 4);
    put(dir, offset, 4);
    dir += e.name;
    dir += extra;
    dir += e.comment;
  }
  std::size_t dirOffset = out.size();
  out += dir;
  put(out, 0x06054b50, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, dir.size(), 4);
  put(out, dirOffset, 4);
  put(out, comment.size(), 2);
  out += comment;
  return out;
}

inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace qarvo::test
