// Word documents: which parts and texts are converted, where the fonts go, and how the
// package is written back.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/utf.h"
#include "files/formats/formats.h"
#include "package_reader.h"
#include "part_conversion.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::buildZip;
using test::canonical;

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kDecl = "xmlns:w=\"" + kW + "\"";

std::string doc(const std::string& body) {
  return "<w:document " + kDecl + "><w:body>" + body + "</w:body></w:document>";
}

std::string k(const std::string& s) { return *convertTextUtf8(s, "knu"); }

const std::string kFonts =
    "w:ascii=\"KarenKBC Unicode\" w:hAnsi=\"KarenKBC Unicode\" w:eastAsia=\"KarenKBC Unicode\" "
    "w:cs=\"KarenKBC Unicode\"";

TEST(WordPart, ConvertsTextsAndPlacesRunFonts) {
  struct Case {
    const char* what;
    std::string body, expected;
  };
  const Case cases[] = {
      {"run without properties", "<w:p><w:r><w:t>ab</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:rFonts " + kFonts + " /></w:rPr><w:t xml:space=\"preserve\">" +
           k("ab") + "</w:t></w:r></w:p>"},
      {"style but no fonts",
       "<w:p><w:r><w:rPr><w:rStyle w:val=\"S\"/></w:rPr><w:t>c</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:rFonts " + kFonts +
           " /><w:rStyle w:val=\"S\" /></w:rPr>"
           "<w:t xml:space=\"preserve\">" +
           k("c") + "</w:t></w:r></w:p>"},
      {"existing fonts keep their hint",
       "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"A\" w:hint=\"eastAsia\" w:cs=\"B\"/></w:rPr>"
       "<w:t xml:space=\"default\">d</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"KarenKBC Unicode\" w:hint=\"eastAsia\" "
       "w:cs=\"KarenKBC Unicode\" w:hAnsi=\"KarenKBC Unicode\" w:eastAsia=\"KarenKBC Unicode\" />"
       "</w:rPr><w:t xml:space=\"preserve\">" +
           k("d") + "</w:t></w:r></w:p>"},
      {"deleted text and field codes stay",
       "<w:p><w:r><w:delText>ab</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>",
       "<w:p><w:r><w:delText>ab</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(convertWordPart(doc(c.body), "knu")), canonical(doc(c.expected))) << c.what;
  }
}

TEST(WordPart, OtherPrefixesAndDefaultNamespaceStayNamespaceCorrect) {
  std::string other =
      "<x:document xmlns:x=\"" + kW + "\"><x:p><x:r><x:t>a</x:t></x:r></x:p></x:document>";
  std::string out = convertWordPart(other, "knu");
  EXPECT_NE(out.find("<x:rPr><x:rFonts x:ascii="), std::string::npos) << out;

  std::string deflt = "<document xmlns=\"" + kW + "\"><p><r><t>a</t></r></p></document>";
  out = convertWordPart(deflt, "knu");
  // Unprefixed attributes have no namespace, so the font attributes need a declared prefix.
  EXPECT_NE(out.find("<rPr><rFonts xmlns:w=\"" + kW + "\" w:ascii="), std::string::npos) << out;
}

TEST(WordPart, TextBoxParagraphsConvertOnceWithTheirOwnTexts) {
  // With karenkbc an "=" pair only joins inside one paragraph: the outer paragraph's "=" and the
  // text box's "=" must stay apart, and each text converts exactly once.
  std::string body =
      "<w:p><w:r><w:t>=</w:t></w:r><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>=a</w:t></w:r>"
      "</w:p></w:txbxContent></w:pict></w:r><w:r><w:t>b</w:t></w:r></w:p>";
  std::string out = convertWordPart(doc(body), "karenkbc");
  auto segs = [](std::vector<std::u32string> s) { return convertKarenKbcSegments(s); };
  auto outer = segs({U"=", U"b"});
  auto inner = segs({U"=a"});
  EXPECT_EQ(test::textsOf(out, "t"),
            (std::vector<std::string>{toUtf8(outer[0]), toUtf8(inner[0]), toUtf8(outer[1])}));
}

TEST(WordPart, KarenKbcPairsJoinAcrossRuns) {
  std::string body = "<w:p><w:r><w:t>a=</w:t></w:r><w:r><w:t>=</w:t></w:r></w:p>";
  std::string out = convertWordPart(doc(body), "karenkbc");
  auto tree = test::readTree(out);
  ASSERT_TRUE(tree);
  auto ts = tree->all("t");
  ASSERT_EQ(ts.size(), 2u);
  std::string first = ts[0]->text();
  EXPECT_EQ(first.substr(first.size() - 3), "\u201C");
  EXPECT_EQ(ts[1]->text(), "");
  EXPECT_EQ(ts[1]->attr("xml:space"), "preserve");
}

TEST(WordPackage, ConvertsSelectedPartsAndWritesEveryEntryStored) {
  std::string text = doc("<w:p><w:r><w:t>ab</w:t></w:r></w:p>");
  std::vector<test::FixtureEntry> entries = {
      {"[Content_Types].xml", "<Types/>"},
      {"word/document.xml", text},
      {"word/header.xml", text},
      {"word/header2.xml", "<w:hdr " + kDecl + "/>"},
      {"word/Header1.xml", text},
      {"word/comments.xml", text},
      {"word/glossary/document.xml", text},
      {"word/styles.xml", "<w:styles " + kDecl + "/>", false, "kept comment"},
  };
  std::string zip = buildZip(entries, "archive note");
  auto outcome = convertFile(test::bytes(zip), "doc.docx", "knu", [](int) {});
  ASSERT_TRUE(outcome.file) << outcome.error;
  EXPECT_EQ(outcome.file->mediaType,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  std::string comment;
  auto out = test::readBack(outcome.file->bytes, &comment);
  EXPECT_EQ(comment, "archive note");
  std::vector<std::string> expectedNames;
  for (const auto& e : entries) expectedNames.push_back(e.name);
  expectedNames.push_back("word/");
  EXPECT_EQ(test::names(out), expectedNames);
  for (const auto& e : out) EXPECT_EQ(e.entry.method, 0) << e.entry.name;
  for (const char* converted : {"word/document.xml", "word/header.xml"}) {
    EXPECT_NE(test::find(out, converted)->content.find(k("ab")), std::string::npos) << converted;
  }
  // Selected but holding nothing to convert: written stored, its markup as it was.
  EXPECT_EQ(test::find(out, "word/header2.xml")->content, entries[3].content);
  for (std::size_t i : {0, 4, 5, 6, 7}) {
    const auto* e = test::find(out, entries[i].name);
    EXPECT_EQ(e->content, entries[i].content) << entries[i].name;
    EXPECT_EQ(e->entry.dosDate, entries[i].dosDate);
    EXPECT_EQ(e->entry.dosTime, entries[i].dosTime);
    EXPECT_EQ(e->entry.comment, entries[i].comment);
  }
  EXPECT_TRUE(test::find(out, "word/")->entry.isFolder());
}

TEST(WordPackage, FolderEntryNotAddedTwiceAndMainPartRequired) {
  std::string text = doc("");
  auto withFolder = convertFile(test::bytes(buildZip({{"word/", ""}, {"word/document.xml", text}})),
                                "a.docx", "knu", [](int) {});
  ASSERT_TRUE(withFolder.file) << withFolder.error;
  EXPECT_EQ(test::names(test::readBack(withFolder.file->bytes)),
            (std::vector<std::string>{"word/", "word/document.xml"}));

  for (auto entries : {std::vector<test::FixtureEntry>{{"word/main.xml", text}},
                       std::vector<test::FixtureEntry>{{"word/document.xml/", ""}}}) {
    auto r = convertFile(test::bytes(buildZip(entries)), "a.docx", "knu", [](int) {});
    EXPECT_EQ(r.error, "This is not a valid Word document.");
  }
  auto broken = convertFile(test::bytes(buildZip({{"word/document.xml", "<w:document>"}})),
                            "a.docx", "knu", [](int) {});
  EXPECT_EQ(broken.error, "The Word document contains invalid XML.");
  EXPECT_FALSE(broken.file);
}

}  // namespace
}  // namespace qarvo
