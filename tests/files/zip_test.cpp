// The zip reader's refusals, one damaged fixture each; hostile recorded offsets and sizes; the
// inflation bound; and the writer's records read back field by field.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "files/file_error.h"
#include "files/files.h"
#include "files/zip/zip_archive.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::buildZip;
using test::FixtureEntry;

// Writes the low n bytes of v into s at pos, least significant byte first, overwriting what is
// there; s must already hold pos + n bytes, since operator[] does no bounds check. For example,
// setLe(s, 4, 0x0102, 2) puts 0x02 at s[4] and 0x01 at s[5].
void setLe(std::string& s, std::size_t pos, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The span points into the string's own storage, so it is only valid while that string lives and
// is not resized.
std::span<const std::uint8_t> view(const std::string& zip) {
  return {reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()};
}

// Answers "(opened)" when the archive opens, so a case that expects success can compare strings
// like every refusal does.
std::string openError(const std::string& zip) {
  auto opened = openZip(view(zip));
  return opened ? "(opened)" : opened.failure().message;
}

// The content is long enough that each damaged case below still has a real central record and a
// real local header to corrupt.
std::string one() { return buildZip({{"a.txt", "hello hello hello"}}); }
// The last end-record signature, so a copy of it inside earlier data cannot be taken for the
// record; answers npos when there is none.
std::size_t endRecord(const std::string& z) { return z.rfind("PK\x05\x06"); }

// A zip whose end record announces ZIP64, with a locator written in front of it.
std::string withLocator(std::uint64_t recordOffset, std::uint32_t disks) {
  std::string z = one();
  std::size_t end = endRecord(z);
  // Total entry count set to 0xFFFF, the saturated value that tells a reader to look for ZIP64
  // records.
  setLe(z, end + 10, 0xFFFF, 2);
  std::string locator;
  // Locator layout: signature, the disk holding the ZIP64 end record, that record's 8-byte offset,
  // then the total disk count. The 20 bytes go straight in front of the end record.
  test::put(locator, 0x07064b50, 4);
  test::put(locator, 0, 4);
  test::put(locator, recordOffset, 8);
  test::put(locator, disks, 4);
  return z.substr(0, end) + locator + z.substr(end);
}

// The archive with ZIP64 records in front of its end record, which then sends the reader to
// them; the directory's size and offset are written there as given.
std::string withZip64Records(const std::string& z, std::uint64_t dirSize, std::uint64_t dirOffset) {
  std::size_t end = endRecord(z);
  std::string records;
  test::put(records, 0x06064b50, 4);
  test::put(records, 44, 8);  // size of the rest of this record
  // Version made by and version needed, both 4.5.
  test::put(records, 45, 2);
  test::put(records, 45, 2);
  test::put(records, 0, 8);  // this disk, the directory's disk
  // Entry counts on this disk and in total, each 1 to match the single entry of one().
  test::put(records, 1, 8);
  test::put(records, 1, 8);
  test::put(records, dirSize, 8);
  test::put(records, dirOffset, 8);
  // The locator follows; its offset is end because the records are inserted where the end record
  // began.
  test::put(records, 0x07064b50, 4);
  test::put(records, 0, 4);
  test::put(records, end, 8);
  test::put(records, 1, 4);
  // The plain end record's counts, size and offset are saturated so the reader has to take them
  // from the ZIP64 record written above.
  std::string tail = z.substr(end);
  setLe(tail, 8, 0xFFFF, 2);
  setLe(tail, 10, 0xFFFF, 2);
  setLe(tail, 12, 0xFFFFFFFF, 4);
  setLe(tail, 16, 0xFFFFFFFF, 4);
  return z.substr(0, end) + records + tail;
}

// The first central directory header, which in these one-entry fixtures is also the only one.
std::size_t directory(const std::string& z) { return z.find("PK\x01\x02"); }

TEST(ZipReader, RefusesDamagedArchivesWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    std::string message;
  };
  // Each case builds its own damaged bytes, so one case's edits never reach another's.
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
         // The directory offset at +16 is moved 5 bytes past the real directory start, so the
         // directory now claims to end 5 bytes inside the end record.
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
         // Breaks the central header's signature, so the end record still counts 1 entry while the
         // directory walk finds 0.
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
         // Byte 3 of the first local header's signature, which the reader checks once it follows
         // the directory to the entry.
         z[3] = 5;
         return z;
       },
       "Corrupted zip or bug: unexpected signature (\\x50\\x4B\\x03\\x05, expected "
       "\\x50\\x4B\\x03\\x04)"},
  };
  // The case's what string is printed only when its message differs.
  for (const auto& c : cases) EXPECT_EQ(openError(c.make()), c.message) << c.what;
}

TEST(ZipReader, RecordPastTheEndNamesLengthAndIndex) {
  std::string z = one();
  std::size_t dir = z.find("PK\x01\x02");
  // The data begins at 35, 30 header bytes plus "a.txt", so the reader asks for index 35 + 1000 =
  // 1035 against the archive's real length.
  setLe(z, dir + 20, 1000, 4);  // compressed size far beyond the data
  std::string expected = "End of data reached (data length = " + std::to_string(z.size()) +
                         ", asked index = " + std::to_string(30 + 5 + 1000) + "). Corrupted zip ?";
  EXPECT_EQ(openError(z), expected);
}

TEST(ZipReader, InflationStopsAtTheBound) {
  // Entries of 1 MiB of zeros, a kilobyte each packed, that together unpack past the bound.
  std::vector<FixtureEntry> entries = {{"word/document.xml", "<d/>"}};
  std::string mib(1 << 20, '\0');
  std::string packed = test::rawDeflate(mib);
  // The loop runs from 0 through the bound in MiB inclusive, so there is one mebibyte entry more
  // than the bound holds, plus the document.
  for (std::uint64_t i = 0; i <= kMaxInflatedBytes >> 20; ++i) {
    FixtureEntry e{"word/media/z" + std::to_string(i), ""};
    e.packed = &packed;
    e.unpackedSize = mib.size();
    entries.push_back(e);
  }
  std::string zip = buildZip(entries);
  // The packed archive must stay under the input size limit, so that the refusal comes from the
  // expansion and not from the file's size.
  ASSERT_LT(zip.size(), MAX_FILE_BYTES);
  auto outcome = convertFile(test::bytes(zip), "bomb.docx", "knu", [](int) {});
  EXPECT_FALSE(outcome.file);
  EXPECT_EQ(outcome.error, tooLargeMessage());
  EXPECT_EQ(outcome.error, "This file expands to more than " +
                               std::to_string(kMaxInflatedBytes >> 20) +
                               " MB when unpacked, which is more than can be converted.");
  // A mebibyte under the bound, the same package converts.
  entries.resize(entries.size() - 2);
  EXPECT_TRUE(convertFile(test::bytes(buildZip(entries)), "bomb.docx", "knu", [](int) {}).file);
}

TEST(ZipReader, EntryThatUnderstatesItsSizeStopsAtTheBudget) {
  std::string zip = buildZip({{"a.bin", std::string(5000, 'z')}});
  // Field +24 of the central header is the uncompressed size. Claiming only 10 bytes shows the
  // budget is charged with what really unpacks, not with what is declared.
  setLe(zip, zip.find("PK\x01\x02") + 24, 10, 4);  // claims 10 bytes
  ZipArchive archive = *openZip(view(zip));
  // Exactly 5000 bytes fit the roomy budget, and one byte less is refused.
  InflateBudget roomy{5000}, tight{4999};
  EXPECT_EQ(readZipEntry(archive, archive.entries[0], roomy)->size(), 5000u);
  EXPECT_EQ(readZipEntry(archive, archive.entries[0], tight).failure().message, tooLargeMessage());
}

// Recorded offsets and sizes near 2^64 must be compared as they are: added up in 64 bits they
// wrap to small numbers that look valid.
TEST(ZipReader, OffsetsAndSizesNearTwoToTheSixtyFourAreRefusedExactly) {
  const std::uint64_t top = ~0ull;
  struct Case {
    const char* what;
    std::function<std::string()> make;
    std::function<std::string(const std::string&)> message;
  };
  const Case cases[] = {
      {"honest ZIP64 end records",
       [] {
         std::string z = one();
         // Honest values: the directory runs from its own start up to where the ZIP64 records were
         // inserted.
         return withZip64Records(z, endRecord(z) - directory(z), directory(z));
       },
       [](const std::string&) { return std::string("(opened)"); }},
      {"directory offset and size whose sum passes 2^64",
       [] {
         std::string z = one();
         // Offset 2^64 - 1 plus size end + 6 comes to 2^64 + end + 5. The directory must finish by
         // end, which leaves 2^64 + 5 bytes missing, a count that only fits because the comparison
         // does not wrap.
         return withZip64Records(z, endRecord(z) + 6, top);
       },
       [](const std::string&) {
         return std::string("Corrupted zip: missing 18446744073709551621 bytes.");  // 2^64 + 5
       }},
      {"directory size alone past the records",
       [] {
         std::string z = one();
         // Size 2^64 - 1 from the real directory start overshoots end by top - (end - dir) bytes,
         // which is the expected message.
         return withZip64Records(z, top, directory(z));
       },
       [](const std::string&) {
         std::string z = one();
         return "Corrupted zip: missing " + std::to_string(top - (endRecord(z) - directory(z))) +
                " bytes.";
       }},
      {"ZIP64 end record said to lie 2 bytes short of 2^64",
       [] {
         std::string z = withZip64Records(one(), 0, 0);
         // The locator is the 20 bytes just before the end record, and its record offset field
         // sits at +8. A 56-byte record at 2^64 - 2 would end past 2^64.
         setLe(z, endRecord(z) - 20 + 8, top - 1, 8);
         return z;
       },
       [](const std::string&) {
         return std::string("Corrupted zip: can't find the ZIP64 end of central directory");
       }},
      {"ZIP64 compressed size of 2^64 - 1",
       [] {
         FixtureEntry e{"a.txt", "hello"};
         e.zip64Size = 5;
         std::string z = buildZip({e});
         // Skips the 46-byte central header, the 5-byte name, the 4-byte extra header and the
         // first 8-byte ZIP64 value, landing on the field that this case sets to 2^64 - 1.
         setLe(z, directory(z) + 46 + 5 + 4 + 8, top, 8);
         return z;
       },
       [](const std::string& z) {
         // The data starts at 35: 30 + "a.txt"; 35 + 2^64 - 1 = 2^64 + 34.
         return "End of data reached (data length = " + std::to_string(z.size()) +
                ", asked index = 18446744073709551650). Corrupted zip ?";
       }},
  };
  for (const auto& c : cases) {
    // The bytes are built once and also handed to message, so a message can quote the archive's
    // length.
    std::string z = c.make();
    EXPECT_EQ(openError(z), c.message(z)) << c.what;
  }
}

// However large a size an entry declares, what is set aside for it is no more than its data
// can unpack to, and what stays with its content is no more than the content.
TEST(ZipReader, DeclaredSizesSetAsideNoMoreThanTheDataHolds) {
  const std::string text(20000, 'q');
  struct Case {
    const char* what;
    bool deflate;
    std::optional<std::uint64_t> zip64;
    // nullopt leaves whatever size buildZip wrote.
    std::optional<std::uint32_t> plain;  // a 32-bit declared size written over the true one
  };
  const Case cases[] = {
      {"true size", true, std::nullopt, std::nullopt},
      {"32-bit size just under saturation", true, std::nullopt, 0xFFFFFFFE},
      {"ZIP64 2^40", true, 1ull << 40, std::nullopt},
      {"ZIP64 2^64 - 1", true, ~0ull, std::nullopt},
      {"ZIP64 0, understated", true, 0, std::nullopt},
      {"32-bit 10, understated", true, std::nullopt, 10},
      {"stored, ZIP64 2^40", false, 1ull << 40, std::nullopt},
  };
  for (const auto& c : cases) {
    FixtureEntry e{"a.xml", text, c.deflate};
    e.zip64Size = c.zip64;
    std::string z = buildZip({e});
    // Overwrites the central uncompressed size at +24 after building, so the data itself is
    // unchanged.
    if (c.plain) setLe(z, directory(z) + 24, *c.plain, 4);
    ZipArchive archive = *openZip(view(z));
    InflateBudget budget{kMaxInflatedBytes};
    std::string content = *readZipEntry(archive, archive.entries[0], budget);
    EXPECT_EQ(content, text) << c.what;
    // Capacity, not size, is checked: a buffer reserved from the declared size would show up here
    // even though the content is right. The slack allows 64 KiB beyond the text.
    EXPECT_LE(content.capacity(), text.size() + 64 * 1024) << c.what;
    // The budget is charged with exactly the 20000 bytes unpacked, whatever size was declared.
    EXPECT_EQ(budget.remaining, kMaxInflatedBytes - text.size()) << c.what;
  }
}

// Packages made to look larger or smaller than they are: each converts into an archive that
// re-reads entry by entry, or is refused with the expansion message; none fails for memory.
TEST(ZipFiles, PackagesThatDeclareWhatTheyDoNotHoldConvertOrAreRefused) {
  const std::string doc =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:body><w:p><w:r><w:t>ab</w:t></w:r></w:p></w:body></w:document>";
  const std::string slide =
      "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>";
  // The entry holds its real content but declares size through its ZIP64 size.
  auto declaring = [](std::string name, std::string content, std::uint64_t size) {
    FixtureEntry e{std::move(name), std::move(content)};
    e.zip64Size = size;
    return e;
  };
  struct Case {
    const char* what;
    const char* name;
    std::vector<FixtureEntry> entries;
  };
  // A vector, so the generated cases below can be appended.
  std::vector<Case> cases = {
      {"two entries of 2^63 bytes and a little: 64-bit sum wraps",
       "wrap.docx",
       {declaring("[Content_Types].xml", "<Types/>", 1ull << 63),
        declaring("word/document.xml", doc, (1ull << 63) + 100)}},
      {"unread entry just under 2^64 bytes",
       "unread.docx",
       {declaring("[Content_Types].xml", "<Types/>", ~0ull - 63),
        declaring("word/document.xml", doc, 1000)}},
      {"document of 1 GiB holding a few bytes",
       "gib.docx",
       {declaring("word/document.xml", doc, 1ull << 30)}},
      {"sizes that add up to the bound exactly",
       "bound.docx",
       {declaring("word/document.xml", doc, kMaxInflatedBytes / 2),
        declaring("word/media/a.bin", "x", kMaxInflatedBytes / 2)}},
  };
  // 64 slides of 2^58 bytes each add up to exactly 2^64, which is 0 when summed in 64 bits.
  Case slides{
      "64 empty slides of 2^58 bytes each", "slides.pptx", {{"ppt/presentation.xml", slide}}};
  for (int i = 1; i <= 64; ++i) {
    slides.entries.push_back(
        declaring("ppt/slides/slide" + std::to_string(i) + ".xml", slide, 1ull << 58));
  }
  cases.push_back(slides);
  // 20000 times 2^40 does not wrap, yet it is far beyond any bound.
  Case many{
      "20,000 empty entries declaring 2^40 bytes each", "many.docx", {{"word/document.xml", doc}}};
  for (int i = 0; i < 20000; ++i) {
    many.entries.push_back(declaring("e/" + std::to_string(i), "", 1ull << 40));
  }
  cases.push_back(many);

  for (const auto& c : cases) {
    std::string zip = buildZip(c.entries);
    ASSERT_LE(zip.size(), MAX_FILE_BYTES) << c.what;
    auto outcome = convertFile(test::bytes(zip), c.name, "knu", [](int) {});
    // Either outcome is allowed; only a refusal other than the expansion message fails.
    if (!outcome.file) {
      EXPECT_EQ(outcome.error, tooLargeMessage()) << c.what;
      continue;
    }
    // Whatever converts is read back under a fresh full budget, and each entry must be stored and
    // unpack to exactly its recorded size.
    ZipArchive out = *openZip(outcome.file->bytes);
    // Greater-or-equal, so entries the output has beyond the fixture's do not fail the count.
    EXPECT_GE(out.entries.size(), c.entries.size()) << c.what;
    InflateBudget budget{kMaxInflatedBytes};
    for (const auto& e : out.entries) {
      EXPECT_EQ(e.method, 0) << c.what << ": " << e.name;
      EXPECT_EQ(readZipEntry(out, e, budget)->size(), e.uncompressedSize)
          << c.what << ": " << e.name;
    }
  }
}

// Every record the writer makes reads back with the fields it was given.
TEST(ZipWriter, RecordsReadBackFieldByField) {
  ZipEntry copied;
  copied.name = "docs/kept.xml";
  copied.versionMadeBy = 0x031E;
  // The bits other than 0x0800 are expected to be dropped when the content is stored anew, and
  // kept when the data is copied raw.
  copied.flags = 0x0806;  // UTF-8 name, a compression option, kept
  copied.dosTime = 0x1234;
  copied.dosDate = 0x5678;
  copied.comment = "a comment";
  copied.internalAttributes = 1;
  copied.externalAttributes = 0x81A40000;
  std::string packedText = "packed packed packed packed";
  DeflatedContent packed = *deflateContent(packedText);
  ZipEntry raw = copied;
  raw.name = "raw.bin";
  raw.method = 8;
  raw.crc = packed.crc;
  // The raw copy carries the deflated bytes with their own CRC and sizes, so it must read back as
  // packedText.
  raw.compressedSize = packed.packed.size();
  raw.uncompressedSize = packed.size;

  ZipWriter w;
  const DosDateTime when{0x4321, 0x5A21};
  // A name with UTF-8 bytes; the writer is expected to set flag 0x0800 for it.
  w.addStored("new/\xC3\xA9.xml", "stored text", when);
  w.addDeflated("deflated.xml", packed, when);
  w.addStoredCopy(copied, "copied text");
  w.addRawCopy(raw,
               {reinterpret_cast<const std::uint8_t*>(packed.packed.data()), packed.packed.size()});
  // A name ending in "/" with no content reads back as a folder.
  w.addStored("new/", "", when);
  std::vector<std::uint8_t> bytes = w.finish("the archive's comment");

  ZipArchive a = *openZip(bytes);
  EXPECT_EQ(a.comment, "the archive's comment");
  ASSERT_EQ(a.entries.size(), 5u);
  InflateBudget budget{kMaxInflatedBytes};
  const std::string contents[] = {"stored text", packedText, "copied text", packedText, ""};
  // Entries read back in the order they were added, each with its recorded size.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(*readZipEntry(a, a.entries[i], budget), contents[i]) << i;
    EXPECT_EQ(a.entries[i].uncompressedSize, contents[i].size()) << i;
  }
  const ZipEntry& fresh = a.entries[0];
  EXPECT_EQ(fresh.name, "new/\xC3\xA9.xml");
  EXPECT_EQ(fresh.flags, 0x0800);
  EXPECT_EQ(fresh.method, 0);
  EXPECT_EQ(fresh.dosTime, when.time);
  EXPECT_EQ(fresh.dosDate, when.date);
  EXPECT_EQ(a.entries[1].method, 8);
  EXPECT_EQ(a.entries[1].compressedSize, packed.packed.size());
  const ZipEntry& kept = a.entries[2];
  EXPECT_EQ(kept.method, 0);
  EXPECT_EQ(kept.flags, 0x0800);
  EXPECT_EQ(kept.versionMadeBy, copied.versionMadeBy);
  EXPECT_EQ(kept.dosTime, copied.dosTime);
  EXPECT_EQ(kept.dosDate, copied.dosDate);
  EXPECT_EQ(kept.comment, copied.comment);
  EXPECT_EQ(kept.internalAttributes, copied.internalAttributes);
  EXPECT_EQ(kept.externalAttributes, copied.externalAttributes);
  EXPECT_EQ(a.entries[3].crc, packed.crc);
  EXPECT_EQ(a.entries[3].flags, copied.flags);
  EXPECT_TRUE(a.entries[4].isFolder());
  // The version needed: 2.0 for DEFLATE and folders, 1.0 for stored files.
  const std::uint16_t needed[] = {10, 20, 10, 20, 20};
  for (std::size_t i = 0; i < 5; ++i) {
    // The local header starts 30 bytes plus the name before the data. This holds only while the
    // writer adds no local extra field.
    std::uint64_t lh = a.entries[i].dataOffset - 30 - a.entries[i].name.size();
    // The version-needed field is the little-endian 2 bytes at offset 4 of the local header.
    EXPECT_EQ(bytes[lh + 4] | bytes[lh + 5] << 8, needed[i]) << i;
  }
}

// What the plain records cannot hold is refused, not written truncated: a reader would take a
// saturated field for a ZIP64 one and a cut one for a different size.
TEST(ZipWriter, RefusesSizesNamesAndCountsThePlainRecordsCannotHold) {
  const std::string tooMuch = "This file holds too much to be written back as one archive.";
  auto refusal = [](const std::function<void(ZipWriter&)>& add) -> std::string {
    ZipWriter w;
    add(w);
    w.finish({});
    // The status is read after finish, so refusals noticed either while adding or while finishing
    // are caught.
    if (auto status = w.status(); !status) return status.failure().message;
    return "(written)";
  };
  auto rawCopyDeclaring = [](std::uint64_t size) {
    return [size](ZipWriter& w) {
      ZipEntry e;
      e.name = "big.bin";
      e.method = 8;
      e.uncompressedSize = size;
      w.addRawCopy(e, {});
    };
  };
  // 0xFFFFFFFE still fits, but 0xFFFFFFFF is the saturated value itself and is refused like
  // anything above it.
  EXPECT_EQ(refusal(rawCopyDeclaring(0xFFFFFFFE)), "(written)");
  EXPECT_EQ(refusal(rawCopyDeclaring(0xFFFFFFFF)), tooMuch);
  EXPECT_EQ(refusal(rawCopyDeclaring(1ull << 32)), tooMuch);
  // Name lengths are 2-byte fields: 0x10000 does not fit, 0xFFFF does.
  EXPECT_EQ(refusal([](ZipWriter& w) { w.addStored(std::string(0x10000, 'n'), "", {}); }), tooMuch);
  EXPECT_EQ(refusal([](ZipWriter& w) { w.addStored(std::string(0xFFFF, 'n'), "", {}); }),
            "(written)");
  // A count of 0xFFFF in the end record would announce a ZIP64 count.
  auto entries = [](int n) {
    return [n](ZipWriter& w) {
      // Every entry has the same name; only the count is under test here.
      for (int i = 0; i < n; ++i) w.addStored("e", "", {});
    };
  };
  EXPECT_EQ(refusal(entries(0xFFFE)), "(written)");
  EXPECT_EQ(refusal(entries(0xFFFF)), tooMuch);
  // The archive comment's length is also a 2-byte field.
  EXPECT_EQ(refusal([](ZipWriter& w) { w.finish(std::string(0x10000, 'c')); }), tooMuch);
}

}  // namespace
}  // namespace qarvo
