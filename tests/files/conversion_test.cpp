// Validation, dispatch, progress and text files.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "files/files.h"
#include "files/formats/part_progress.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::buildZip;
using test::bytes;

// The extension is checked first, so an unsupported type gets the type message even when it is
// also empty (a.pdf, 0) or oversized (big.pdf). Size is checked next, then emptiness.
TEST(ValidateFile, RefusesByExtensionThenSizeThenEmptiness) {
  struct Case {
    const char* name;
    std::uint64_t size;
    const char* message;  // nullptr: accepted
  };
  const char* kType =
      "Choose a Word (.docx), Excel (.xlsx), PowerPoint (.pptx), or TXT (.txt) file.";
  const char* kLarge = "Please choose a file smaller than 5 MB.";
  const char* kEmpty = "This file is empty.";
  // Extensions match without regard to case (A.DOCX, b.PpTx) and only the last suffix counts, so
  // a.docx.zip, a bare "docx" and .doc are refused. MAX_FILE_BYTES itself is accepted, and one
  // byte more is too large.
  const Case cases[] = {
      {"a.txt", 1, nullptr},
      {"A.DOCX", 10, nullptr},
      {"b.PpTx", 10, nullptr},
      {"c.xlsx", MAX_FILE_BYTES, nullptr},
      {"c.xlsx", MAX_FILE_BYTES + 1, kLarge},
      {"a.txt", 0, kEmpty},
      {"a.pdf", 0, kType},
      {"a.docx.zip", 10, kType},
      {"docx", 10, kType},
      {"a.doc", 10, kType},
      {"big.pdf", MAX_FILE_BYTES * 2, kType},
  };
  for (const auto& c : cases) {
    auto got = validateFile(c.name, c.size);
    if (c.message) {
      // value_or prints "(accepted)" when no message came back, so a wrongly accepted file fails
      // with a readable value.
      EXPECT_EQ(got.value_or("(accepted)"), c.message) << c.name << " " << c.size;
    } else {
      EXPECT_FALSE(got) << c.name << ": " << *got;
    }
  }
}

// partProgress(k, n) is the value shown after part k of n. Every expected value fits round(20 + 65
// * (k + 1) / n). For example, n = 3 gives 41.7, 63.3 and 85, so 42, 63, 85. With k = 0, n = 130
// gives 20.5, rounded to 21, and n = 131 gives 20.496, rounded to 20.
TEST(Progress, FollowsThePartRule) {
  struct Case {
    int n;
    std::vector<int> expected;
  };
  const Case cases[] = {{1, {85}}, {2, {53, 85}}, {3, {42, 63, 85}}, {5, {33, 46, 59, 72, 85}}};
  for (const auto& c : cases) {
    std::vector<int> got;
    for (int k = 0; k < c.n; ++k) got.push_back(partProgress(k, c.n));
    EXPECT_EQ(got, c.expected) << c.n;
  }
  EXPECT_EQ(partProgress(0, 130), 21);
  EXPECT_EQ(partProgress(0, 131), 20);
  EXPECT_EQ(partProgress(0, 200), 20);
  EXPECT_EQ(partProgress(129, 130), 85);
}

// What convertFile returned, plus every progress value its callback received, in order.
struct Run {
  ConversionOutcome outcome;
  std::vector<int> progress;
};

// The callback captures r by reference, so each progress report lands in the Run that is returned.
// The converter id defaults to knu.
Run run(std::string_view content, const std::string& name, const std::string& id = "knu") {
  Run r;
  r.outcome = convertFile(bytes(content), name, id, [&](int p) { r.progress.push_back(p); });
  return r;
}

// Only the leading BOM is dropped. The inner BOM, CRLF, LF and lone CR stay, and the output must
// equal converting that body as text. Progress reports 10 before the work and 100 at the end.
TEST(TextFile, ConvertsWholeTextKeepingLineBreaksAndDroppingLeadingBom) {
  std::string body = "ab\r\ncd\n\xEF\xBB\xBFx\r";
  auto r = run("\xEF\xBB\xBF" + body, "notes.TXT");
  ASSERT_TRUE(r.outcome.file) << r.outcome.error;
  std::string out(r.outcome.file->bytes.begin(), r.outcome.file->bytes.end());
  EXPECT_EQ(out, *convertTextUtf8(body, "knu"));
  EXPECT_EQ(r.outcome.file->mediaType, "text/plain;charset=utf-8");
  EXPECT_EQ(r.progress, (std::vector<int>{10, 100}));
}

// Decoding fails after the 10 report, so progress stops there, no file is produced and the error
// names UTF-8.
TEST(TextFile, InvalidUtf8FailsWithoutResult) {
  auto r =
      run("abc\xFF"
          "def",
          "bad.txt");
  EXPECT_FALSE(r.outcome.file);
  EXPECT_NE(r.outcome.error.find("UTF-8"), std::string::npos);
  EXPECT_EQ(r.progress, (std::vector<int>{10}));
}

// A file refused by validation and an unknown converter id both fail before any progress is
// reported.
TEST(Conversion, RefusedFileReportsNothing) {
  auto r = run("", "empty.txt");
  EXPECT_EQ(r.outcome.error, "This file is empty.");
  EXPECT_TRUE(r.progress.empty());
  auto unknown = run("abc", "a.txt", "nosuch");
  EXPECT_FALSE(unknown.outcome.file);
  EXPECT_TRUE(unknown.progress.empty());
}

TEST(Conversion, CompoundFileFailsAsNotAZip) {
  // A password-protected Office file is an OLE compound file, not a zip archive.
  std::string ole = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0');
  // All three Office extensions reach the zip reader and fail with its message passed through
  // unchanged.
  for (const char* name : {"secret.docx", "secret.pptx", "secret.xlsx"}) {
    auto r = run(ole, name);
    EXPECT_EQ(r.outcome.error,
              "Can't find end of central directory : is this a zip file ? If it is, see "
              "README.md#damaged-files")
        << name;
  }
}

// Three of the four entries count as parts, so progress follows the n = 3 values 42, 63, 85 and
// then reaches 100.
TEST(Conversion, StepsReportProgressPartByPart) {
  std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::string part = "<w:document " + w + "><w:body/></w:document>";
  std::string zip = buildZip({{"word/document.xml", part},
                              {"word/header1.xml", "<w:hdr " + w + "/>"},
                              {"word/footer.xml", "<w:ftr " + w + "/>"},
                              {"word/styles.xml", "<w:styles " + w + "/>"}});
  // startConversion validates the name and size before any bytes exist. An accepted job reports 10
  // at once.
  auto job = startConversion("three.docx", zip.size(), "knu");
  EXPECT_EQ(job->progress(), 10);
  job->setContents(bytes(zip));
  std::vector<int> seen;
  while (!job->done()) {
    // A step may return nothing. When it does return a value, progress() must already show that
    // value.
    if (auto p = job->step()) {
      seen.push_back(*p);
      EXPECT_EQ(job->progress(), *p);
    }
  }
  ASSERT_FALSE(job->error()) << *job->error();
  EXPECT_EQ(seen, (std::vector<int>{42, 63, 85, 100}));
  // A finished conversion steps on to nothing.
  EXPECT_FALSE(job->step());
  EXPECT_TRUE(job->done());
  EXPECT_FALSE(job->error());
  ConvertedFile result = job->takeResult();
  EXPECT_FALSE(result.bytes.empty());
  EXPECT_FALSE(result.mediaType.empty());
}

TEST(Conversion, StartsAtTenBeforeTheContentsAndChecksThemWhenGiven) {
  // A size of 0 fails validation immediately: the job is done with the empty message and progress
  // stays at 0, never 10.
  auto refused = startConversion("a.txt", 0, "knu");
  EXPECT_TRUE(refused->done());
  EXPECT_EQ(refused->error().value_or(""), "This file is empty.");
  EXPECT_EQ(refused->progress(), 0);

  // A job whose contents never arrive is ended by its first step with the unread error instead of
  // being converted.
  auto unread = startConversion("a.txt", 3, "knu");
  EXPECT_EQ(unread->progress(), 10);
  EXPECT_FALSE(unread->done());
  EXPECT_FALSE(unread->step());
  EXPECT_TRUE(unread->done());
  EXPECT_EQ(unread->error().value_or(""), "The file's contents have not been read.");

  // The file was emptied between choosing and reading it.
  auto emptied = startConversion("a.txt", 3, "knu");
  // Contents are checked again when given. An empty buffer therefore ends the job with the same
  // message as a zero size, and takeResult yields no bytes.
  emptied->setContents({});
  EXPECT_TRUE(emptied->done());
  EXPECT_EQ(emptied->error().value_or(""), "This file is empty.");
  EXPECT_TRUE(emptied->takeResult().bytes.empty());
}

}  // namespace
}  // namespace qarvo
