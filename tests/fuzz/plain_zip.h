// A second zip writer, written apart from ours from the record layouts alone: entries stored or
// deflated, with any external attributes and comments, and on request every record in ZIP64
// form (sizes and offset in the extra fields, a ZIP64 end record and its locator). It is what
// the fuzz targets read back through our reader and what the seeds of unusual archives are made
// with.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo::fuzz {

struct PlainEntry {
  std::string name;
  std::string content;
  bool deflate = false;
  std::uint32_t externalAttributes = 0;
  std::string comment = {};
};

namespace plain_zip {

inline void le(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

inline std::string deflated(std::string_view in) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, static_cast<uLong>(in.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace plain_zip

inline std::string plainZip(const std::vector<PlainEntry>& entries, std::string_view comment,
                            bool zip64) {
  using plain_zip::le;
  std::string out, directory;
  const std::uint64_t saturated = 0xFFFFFFFF;
  for (const PlainEntry& e : entries) {
    std::string data = e.deflate ? plain_zip::deflated(e.content) : e.content;
    auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                                                static_cast<uInt>(e.content.size())));
    std::uint64_t offset = out.size();
    std::uint16_t method = e.deflate ? 8 : 0, version = zip64 ? 45 : 20;
    std::string localExtra, centralExtra;
    if (zip64) {
      le(localExtra, 1, 2);
      le(localExtra, 16, 2);
      le(localExtra, e.content.size(), 8);
      le(localExtra, data.size(), 8);
      le(centralExtra, 1, 2);
      le(centralExtra, 24, 2);
      le(centralExtra, e.content.size(), 8);
      le(centralExtra, data.size(), 8);
      le(centralExtra, offset, 8);
    }
    le(out, 0x04034b50, 4);
    le(out, version, 2);
    le(out, 0x0800, 2);  // names are UTF-8
    le(out, method, 2);
    le(out, 0x6000, 2);
    le(out, 0x5821, 2);
    le(out, crc, 4);
    le(out, zip64 ? saturated : data.size(), 4);
    le(out, zip64 ? saturated : e.content.size(), 4);
    le(out, e.name.size(), 2);
    le(out, localExtra.size(), 2);
    out += e.name + localExtra + data;

    le(directory, 0x02014b50, 4);
    le(directory, 0x0300 | version, 2);  // made on Unix
    le(directory, version, 2);
    le(directory, 0x0800, 2);
    le(directory, method, 2);
    le(directory, 0x6000, 2);
    le(directory, 0x5821, 2);
    le(directory, crc, 4);
    le(directory, zip64 ? saturated : data.size(), 4);
    le(directory, zip64 ? saturated : e.content.size(), 4);
    le(directory, e.name.size(), 2);
    le(directory, centralExtra.size(), 2);
    le(directory, e.comment.size(), 2);
    le(directory, 0, 2);
    le(directory, 0, 2);
    le(directory, e.externalAttributes, 4);
    le(directory, zip64 ? saturated : offset, 4);
    directory += e.name + centralExtra + e.comment;
  }
  std::uint64_t directoryOffset = out.size();
  out += directory;
  if (zip64) {
    std::uint64_t record = out.size();
    le(out, 0x06064b50, 4);
    le(out, 44, 8);  // the record's size after this field
    le(out, 45, 2);
    le(out, 45, 2);
    le(out, 0, 4);
    le(out, 0, 4);
    le(out, entries.size(), 8);
    le(out, entries.size(), 8);
    le(out, directory.size(), 8);
    le(out, directoryOffset, 8);
    le(out, 0x07064b50, 4);
    le(out, 0, 4);
    le(out, record, 8);
    le(out, 1, 4);
  }
  le(out, 0x06054b50, 4);
  le(out, 0, 2);
  le(out, 0, 2);
  le(out, zip64 ? 0xFFFF : entries.size(), 2);
  le(out, zip64 ? 0xFFFF : entries.size(), 2);
  le(out, zip64 ? saturated : directory.size(), 4);
  le(out, zip64 ? saturated : directoryOffset, 4);
  le(out, comment.size(), 2);
  out += comment;
  return out;
}

}  // namespace qarvo::fuzz
