// The zip reader on arbitrary bytes: opening and reading may only fail with the reader's own
// error, and whatever it reads must survive being written and read back: by our writer, and by
// the tests' own writer, made apart from it (zip_builder.h), in plain and in ZIP64 records, so that
// the reader is not only ever shown archives of our own making.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/zip/zip_archive.h"
#include "fuzz_input.h"
#include "zip_builder.h"

using namespace qarvo;
using fuzz::require;

namespace {

// Far below the conversion's own bound, so that one input cannot take seconds to inflate.
constexpr std::uint64_t kFuzzInflateBudget = 8u << 20;

struct ReadBack {
  std::string name;
  std::string content;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto opened = openZip({data, size});
  if (!opened) return 0;
  ZipArchive archive = std::move(*opened);
  InflateBudget budget{kFuzzInflateBudget};
  std::vector<ReadBack> read;
  for (const ZipEntry& entry : archive.entries) {
    auto raw = rawZipData(archive, entry);
    require(raw.data() >= data && raw.data() + raw.size() <= data + size,
            "an entry's data lies outside the archive: " + fuzz::shown(entry.name));
    auto content = readZipEntry(archive, entry, budget);
    if (content) read.push_back({entry.name, std::move(*content)});
  }

  // What was read, written by the second writer, reads back the same, names, comments and the
  // folder attribute included.
  std::vector<test::FixtureEntry> plain;
  for (std::size_t i = 0; i < read.size(); ++i) {
    plain.push_back({.name = read[i].name,
                     .content = read[i].content,
                     .deflate = i % 2 == 0,
                     .comment = read[i].name.size() % 2 ? "c" : "",
                     .flags = 0x0800,  // names are UTF-8
                     .externalAttributes = i % 3 == 0 ? 0x10u : 0u});
  }
  for (bool zip64 : {false, true}) {
    std::string bytes = test::buildZip(plain, archive.comment, zip64);
    auto reopened = openZip({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!reopened) {
      fuzz::broken("an archive of the second writer does not open: " + reopened.failure().message +
                   (zip64 ? " (ZIP64)" : ""));
    }
    ZipArchive other = std::move(*reopened);
    require(other.entries.size() == plain.size() && other.comment == archive.comment,
            "the second writer's archive reads back with other entries or comment");
    InflateBudget budget2{kFuzzInflateBudget};
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const ZipEntry& e = other.entries[i];
      require(e.name == plain[i].name && e.comment == plain[i].comment &&
                  e.externalAttributes == plain[i].externalAttributes.value() &&
                  e.uncompressedSize == plain[i].content.size(),
              "an entry of the second writer reads back with other fields: " +
                  fuzz::shown(plain[i].name));
      auto content = readZipEntry(other, e, budget2);
      if (!content) {
        fuzz::broken("an entry of the second writer does not read: " + fuzz::shown(e.name) + ": " +
                     content.failure().message);
      }
      require(*content == plain[i].content,
              "an entry of the second writer reads back changed: " + fuzz::shown(e.name));
    }
  }

  // What was read, written back through both of our writer's ways, reads back the same.
  ZipWriter writer;
  DosDateTime when{0x6000, 0x5821};
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (i % 2) {
      writer.addStored(read[i].name, read[i].content, when);
    } else {
      writer.addDeflated(read[i].name, *deflateContent(read[i].content), when);
    }
  }
  std::vector<std::uint8_t> written = writer.finish(archive.comment);
  require(writer.status().ok(), "our writer refused what was read");
  auto rewritten = openZip(written);
  if (!rewritten) {
    fuzz::broken("an archive of our own writing does not open: " + rewritten.failure().message);
  }
  ZipArchive again = std::move(*rewritten);
  require(again.entries.size() == read.size(), "the rewritten archive lost or gained entries");
  require(again.comment == archive.comment, "the archive comment changed on the way back");
  InflateBudget second{kFuzzInflateBudget};
  for (std::size_t i = 0; i < read.size(); ++i) {
    require(again.entries[i].name == read[i].name, "an entry name changed on the way back");
    auto content = readZipEntry(again, again.entries[i], second);
    if (!content) {
      fuzz::broken("an entry of our own writing does not read: " + fuzz::shown(read[i].name) +
                   ": " + content.failure().message);
    }
    require(*content == read[i].content,
            "an entry's content changed on the way back: " + fuzz::shown(read[i].name));
  }
  return 0;
}
