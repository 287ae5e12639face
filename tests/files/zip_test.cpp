// The zip reader's refusals, one damaged fixture each, and the inflation bound.
#include <gtest/gtest.h>

#include <functional>

#include "files/file_error.h"
#include "files/files.h"
#include "files/zip_archive.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::buildZip;
using test::FixtureEntry;

void setLe(std::string& s, std::size_t pos, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string openError(const std::string& zip) {
  try {
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(zip.data()),
                                       zip.size());
    openZip(data);
  } catch (const FileError& e) {
    return e.what();
  }
  return "(opened)";
}

std::string one() { return buildZip({{"a.txt", "hello hello hello"}}); }
std::size_t endRecord(const std::string& z) { return z.rfind("PK\x05\x06"); }

// A zip whose end record announces ZIP64, with a locator written in front of it.
std::string withLocator(std::uint64_t recordOffset, std::uint32_t disks) {
  std::string z = one();
  std::size_t end = endRecord(z);
  setLe(z, end + 10, 0xFFFF, 2);
  std::string locator;
  test::put(locator, 0x07064b50, 4);
  test::put(locator, 0, 4);
  test::put(locator, recordOffset, 8);
  test::put(locator, disks, 4);
  return z.substr(0, end) + locator + z.substr(end);
}

TEST(ZipReader, RefusesDamagedArchivesWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    std::string message;
  };
  const Case cases[] = {
      {"not a zip", [] { return std::string("just some text, long enough to search through"); },
       "Can't find end of central directory : is this a zip file ? If it is, see "
       "README.md#damaged-files"},
      {"cut off",
       [] {
         std::string z = one();
         return z.substr(0, endRecord(z));
       },
       "Corrupted zip: can't find end of central directory"},
      {"directory runs into the end record",
       [] {
         std::string z = one();
         setLe(z, endRecord(z) + 16, z.find("PK\x01\x02") + 5, 4);
         return z;
       },
       "Corrupted zip: missing 5 bytes."},
      {"zip64 locator missing",
       [] {
         std::string z = one();
         setLe(z, endRecord(z) + 10, 0xFFFF, 2);
         return z;
       },
       "Corrupted zip: can't find the ZIP64 end of central directory locator"},
      {"zip64 end record missing", [] { return withLocator(3, 1); },
       "Corrupted zip: can't find the ZIP64 end of central directory"},
      {"several disks", [] { return withLocator(3, 2); }, "Multi-volumes zip are not supported"},
      {"no directory records",
       [] {
         std::string z = one();
         z[z.find("PK\x01\x02") + 3] = 9;
         return z;
       },
       "Corrupted zip or bug: expected 1 records in central dir, got 0"},
      {"encrypted",
       [] {
         FixtureEntry e{"a.txt", "x"};
         e.flags = 1;
         return buildZip({e});
       },
       "Encrypted zip are not supported"},
      {"unknown compression",
       [] {
         FixtureEntry e{"word/a.xml", "x"};
         e.method = 14;
         return buildZip({e});
       },
       "Corrupted zip : compression \\x0E\\x00 unknown (inner file : word/a.xml)"},
      {"bad local signature",
       [] {
         std::string z = one();
         z[3] = 5;
         return z;
       },
       "Corrupted zip or bug: unexpected signature (\\x50\\x4B\\x03\\x05, expected "
       "\\x50\\x4B\\x03\\x04)"},
  };
  for (const auto& c : cases) EXPECT_EQ(openError(c.make()), c.message) << c.what;
}

TEST(ZipReader, RecordPastTheEndNamesLengthAndIndex) {
  std::string z = one();
  std::size_t dir = z.find("PK\x01\x02");
  setLe(z, dir + 20, 1000, 4);  // compressed size far beyond the data
  std::string expected = "End of data reached (data length = " + std::to_string(z.size()) +
                         ", asked index = " + std::to_string(30 + 5 + 1000) + "). Corrupted zip ?";
  EXPECT_EQ(openError(z), expected);
}

TEST(ZipReader, InflationStopsAtTheBound) {
  // 300 entries of 1 MiB of zeros: a few hundred kilobytes that would unpack to 300 MiB.
  std::vector<FixtureEntry> entries = {{"word/document.xml", "<d/>"}};
  std::string mib(1 << 20, '\0');
  std::string packed = test::rawDeflate(mib);
  for (int i = 0; i < 300; ++i) {
    FixtureEntry e{"word/media/z" + std::to_string(i), ""};
    e.packed = &packed;
    e.unpackedSize = mib.size();
    entries.push_back(e);
  }
  std::string zip = buildZip(entries);
  ASSERT_LT(zip.size(), MAX_FILE_BYTES);
  auto outcome = convertFile(test::bytes(zip), "bomb.docx", "knu", [](int) {});
  EXPECT_FALSE(outcome.file);
  EXPECT_EQ(outcome.error, tooLargeMessage());
  EXPECT_NE(outcome.error.find("256 MB"), std::string::npos);
}

TEST(ZipReader, EntryThatUnderstatesItsSizeStopsAtTheBudget) {
  std::string zip = buildZip({{"a.bin", std::string(5000, 'z')}});
  setLe(zip, zip.find("PK\x01\x02") + 24, 10, 4);  // claims 10 bytes
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size());
  ZipArchive archive = openZip(data);
  InflateBudget roomy{5000}, tight{4999};
  EXPECT_EQ(readZipEntry(archive, archive.entries[0], roomy).size(), 5000u);
  EXPECT_THROW(readZipEntry(archive, archive.entries[0], tight), FileError);
}

}  // namespace
}  // namespace qarvo
