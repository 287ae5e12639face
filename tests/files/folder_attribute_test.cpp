// Entries whose directory record carries the DOS folder attribute: what is a folder follows the
// entry's name, so a part with that bit and real content is still selected and converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/files.h"
#include "package_reader.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

// Sets the folder attribute in the directory record of every entry named `name`.
std::string withFolderBit(std::string zip, const std::string& name) {
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
       at = zip.find("PK\x01\x02", at + 4)) {
    std::size_t nameLength =
        static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    if (zip.compare(at + 46, nameLength, name) == 0) zip[at + 38] |= 0x10;
  }
  return zip;
}

const std::string kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const std::string kA = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

struct Case {
  const char* what;
  std::string file;
  std::vector<test::FixtureEntry> entries;
  std::string flagged;    // the entry that carries the folder attribute
  std::string converted;  // an entry that must come back converted
  std::vector<int> progress;
};

TEST(FolderAttribute, EntriesWithContentAreFilesByTheirNames) {
  const std::string doc = "<w:document " + kW + "><w:body><w:p><w:r><w:t>u</w:t></w:r></w:p>" +
                          "</w:body></w:document>";
  const std::string hdr = "<w:hdr " + kW + "><w:p><w:r><w:t>u</w:t></w:r></w:p></w:hdr>";
  const std::string sld = "<s " + kA + "><a:p><a:r><a:t>u</a:t></a:r></a:p></s>";
  const Case cases[] = {
      {"a header with the bit",
       "a.docx",
       {{"word/document.xml", doc}, {"word/header1.xml", hdr}, {"word/header2.xml", hdr}},
       "word/header1.xml",
       "word/header1.xml",
       {10, 42, 63, 85, 100}},
      {"the main document with the bit",
       "a.docx",
       {{"word/document.xml", doc}},
       "word/document.xml",
       "word/document.xml",
       {10, 85, 100}},
      {"a slide with the bit",
       "a.pptx",
       {{"ppt/presentation.xml", "<p " + kA + "/>"}, {"ppt/slides/slide1.xml", sld}},
       "ppt/slides/slide1.xml",
       "ppt/slides/slide1.xml",
       {10, 53, 85, 100}},
  };
  for (const Case& c : cases) {
    std::string zip = withFolderBit(test::buildZip(c.entries), c.flagged);
    std::vector<int> progress;
    auto outcome =
        convertFile(test::bytes(zip), c.file, "knu", [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(outcome.file) << c.what << ": " << outcome.error;
    EXPECT_EQ(progress, c.progress) << c.what;
    auto out = test::readBack(outcome.file->bytes);
    const test::ReadEntry* part = test::find(out, c.converted);
    ASSERT_NE(part, nullptr) << c.what;
    EXPECT_NE(part->content.find("KarenKBC Unicode"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace qarvo
