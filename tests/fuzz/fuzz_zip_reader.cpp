// The zip reader on arbitrary bytes: opening and reading may only fail with the reader's own
// error, and whatever it reads must survive being written and read back: by our writer, and by
// the tests' own writer, made apart from it (zip_builder.h), in plain and in ZIP64 records, so that
// the reader is not only ever shown archives of our own making; our writer writes in pieces
// whose size the input's length picks, streaming and withdrawing entries across their
// boundaries. And what it reads must agree with a second reader that is not ours (libarchive):
// where both read every entry, the two give the same names, sizes and contents.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/files.h"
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
  bool folder = false;  // as libarchive takes it
  bool sized = true;    // as long as its record says (libarchive reads a stored entry by that)
};

// Every entry as libarchive reads it from the central directory, or nothing when it refuses
// any of it or reads a name it could not take as it stands.
std::optional<std::vector<ReadBack>> otherReader(const std::uint8_t* data, std::size_t size) {
  struct archive* a = archive_read_new();
  archive_read_support_format_zip_seekable(a);
  std::optional<std::vector<ReadBack>> out;
  if (archive_read_open_memory(a, data, size) == ARCHIVE_OK) {
    out.emplace();
    struct archive_entry* entry = nullptr;
    std::uint64_t total = 0;
    int rc;
    while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
      const char* name = archive_entry_pathname(entry);
      ReadBack r{name ? name : "", {}, archive_entry_filetype(entry) == AE_IFDIR};
      char buffer[16384];
      la_ssize_t n;
      while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
        r.content.append(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
        if (total > kFuzzInflateBudget) break;
      }
      if (n < 0 || total > kFuzzInflateBudget) {
        rc = ARCHIVE_FATAL;
        break;
      }
      out->push_back(std::move(r));
    }
    if (rc != ARCHIVE_EOF) out.reset();
  }
  archive_read_free(a);
  return out;
}

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c > 0 && c < 0x7F; });
}

// Where both readers read every entry of plain ASCII names from the same directory, they agree
// on each entry's content.
void compareWithOtherReader(const std::uint8_t* data, std::size_t size,
                            const std::vector<ReadBack>& read) {
  for (const ReadBack& r : read) {
    if (!ascii(r.name)) return;
  }
  auto other = otherReader(data, size);
  if (!other) return;
  // An archive holding more than one end record (two archives joined, say) is read by each
  // reader from the one it takes for the end: the entries then differ as a whole.
  if (other->size() != read.size()) return;
  for (std::size_t i = 0; i < read.size(); ++i) {
    // libarchive takes the DOS folder attribute for a folder too, naming it so, and reads no data
    // of a folder; we go by the name, and read what data a folder entry holds.
    if ((*other)[i].folder) continue;
    // An entry whose data is not as long as its record says is damaged, and read by each reader
    // its own way: ours takes the data as it stands (no check of sizes or CRC asks otherwise).
    if (!read[i].sized) continue;
    // A local header may name its entry otherwise than the directory does: libarchive takes the
    // header's name, we the directory's, as every office program does.
    if ((*other)[i].name != read[i].name) continue;
    require((*other)[i].content == read[i].content,
            "libarchive reads other content for " + fuzz::shown(read[i].name) + ": " +
                std::to_string((*other)[i].content.size()) + " bytes where we read " +
                std::to_string(read[i].content.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto opened = openZip({data, size});
  if (!opened) return 0;
  ZipArchive archive = std::move(*opened);
  InflateBudget budget{kFuzzInflateBudget};
  std::vector<ReadBack> read;
  bool readEvery = true;
  for (const ZipEntry& entry : archive.entries) {
    auto raw = rawZipData(archive, entry);
    require(raw.data() >= data && raw.data() + raw.size() <= data + size,
            "an entry's data lies outside the archive: " + fuzz::shown(entry.name));
    auto content = readZipEntry(archive, entry, budget);
    if (!content) {
      readEvery = false;
      continue;
    }
    bool sized = content->size() == entry.uncompressedSize;
    read.push_back({entry.name, std::move(*content), false, sized});
  }

  if (readEvery) compareWithOtherReader(data, size, read);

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

  // What was read, written back through every way of our writer, reads back the same: stored,
  // deflated, and streamed in slices (a final entry, or a tentative one that a withdrawn copy
  // precedes), in pieces taken as they are finished and joined at the end.
  ZipWriter writer(30 + size % 200);
  std::vector<OutputPiece> pieces;
  auto take = [&] {
    for (auto& p : writer.takePieces()) pieces.push_back(std::move(p));
  };
  DosDateTime when{0x6000, 0x5821};
  auto stream = [&](const ReadBack& r, ZipWriter::Entry kind) {
    writer.beginStored(r.name, when, kind);
    for (std::size_t at = 0; at < r.content.size(); at += 97) {
      writer.write(std::string_view(r.content).substr(at, 97));
      take();
    }
  };
  for (std::size_t i = 0; i < read.size(); ++i) {
    switch (i % 4) {
      case 0:
        writer.addDeflated(read[i].name, *deflateContent(read[i].content), when);
        break;
      case 1:
        writer.addStored(read[i].name, read[i].content, when);
        break;
      case 2:
        stream(read[i], ZipWriter::Entry::Final);
        writer.endStored();
        break;
      case 3:
        stream(read[i], ZipWriter::Entry::Tentative);
        writer.dropStored();
        stream(read[i], ZipWriter::Entry::Tentative);
        writer.endStored();
        break;
    }
    take();
  }
  writer.close(archive.comment);
  take();
  require(writer.status().ok(), "our writer refused what was read");
  std::vector<std::uint8_t> written = joinPieces(std::move(pieces), "").bytes;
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
