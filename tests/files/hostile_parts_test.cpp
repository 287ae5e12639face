// Parts built to break the XML path: what we write must read back exactly, whatever characters
// it carries, and deep nesting or many ranges must still convert correctly. What the reader
// refuses is in xml_refusals_test.cpp.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/formats/excel/string_item.h"
#include "files/formats/formats.h"
#include "package_reader.h"
#include "part_conversion.h"
#include "part_fixtures.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::book;
using test::convertBook;
using test::kA;
using test::kOneCell;
using test::kW;
using test::slidePart;
using test::sst;
using test::wordPart;

TEST(HostileParts, WhatReadersNormaliseIsWrittenAsReferences) {
  // Carriage returns and tabs reach the text and the attributes we write again; each must read
  // back as the same character.
  std::string text = "a&#13;b&#13;&#10;c\td&#9;";
  std::string attrs = " w:x=\"1&#9;2&#10;3&#13;4\"";
  std::string part = "<w:document xmlns:w=\"" + kW +
                     "\"><w:body><w:p><w:r><w:rPr><w:rFonts w:hint=\"e&#13;&#9;\"/></w:rPr>"
                     "<w:t" +
                     attrs + ">" + text + "</w:t></w:r></w:p></w:body></w:document>";
  std::string out = convertWordPart(part, "knu");
  auto tree = test::readTree(out);
  ASSERT_TRUE(tree);
  auto t = tree->all("t").at(0);
  EXPECT_EQ(t->attr("w:x"), "1\t2\n3\r4");
  EXPECT_EQ(t->text(), *convertTextUtf8("a\rb\r\nc\td\t", "knu"));
  EXPECT_EQ(tree->all("rFonts").at(0)->attr("w:hint"), "e\r\t");

  std::string slide = "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA +
                      "\"><a:p><a:r><a:rPr lang=\"x&#10;y\"><a:latin typeface=\"T\" "
                      "q=\"&#13;\"/></a:rPr><a:t>" +
                      text + "</a:t></a:r></a:p></p:sld>";
  auto slideTree = test::readTree(convertPresentationPart(slide, "knu"));
  ASSERT_TRUE(slideTree);
  EXPECT_EQ(slideTree->all("latin").at(0)->attr("q"), "\r");
  EXPECT_EQ(slideTree->all("rPr").at(0)->attr("lang"), "x\ny");
  EXPECT_EQ(slideTree->all("t").at(0)->text(), *convertTextUtf8("a\rb\r\nc\td\t", "knu"));

  // A cell whose start tag is written again for its new format keeps its other attributes.
  auto entries = book("<row r=\"1\"><c r=\"A1\" t=\"s\" q=\"&#13;&#9;\"><v>0</v></c></row>",
                      sst("<si><t>ab</t></si>"));
  auto outcome = convertBook(entries);
  ASSERT_TRUE(outcome.file) << outcome.error;
  auto sheet = test::readTree(
      test::find(test::readBack(outcome.file->bytes), "xl/worksheets/sheet1.xml")->content);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->all("c").at(0)->attr("q"), "\r\t");
  EXPECT_EQ(sheet->all("c").at(0)->attr("s"), "1");
}

TEST(HostileParts, CellEscapesOfWhatXmlCannotHoldGoBackOutEscaped) {
  struct Case {
    const char* stored;
    std::vector<const char*> kept;  // escapes the written text must still hold
  };
  const Case cases[] = {
      {"ab_xFFFF_", {"_xFFFF_"}},
      {"_xFFFE_ab", {"_xFFFE_"}},
      {"a_x0001_b_x001F_", {"_x0001_", "_x001F_"}},
      {"ab_xD800_", {"_xD800_"}},
      {"_xdc00_ab_xD83D_", {"_xdc00_", "_xD83D_"}},
      {"_xDE00__xD83D_a", {"_xDE00_", "_xD83D_"}},  // halves in the wrong order stay apart
  };
  for (const auto& c : cases) {
    for (const char* id : {"knu", "karenkbc"}) {
      std::string plain = "<si><t>" + std::string(c.stored) + "</t></si>";
      std::string rich =
          "<si><r><t>" + std::string(c.stored) + "</t></r><r><t>" + c.stored + "</t></r></si>";
      auto outcome = convertBook(book(kOneCell +
                                          "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c>"
                                          "<c r=\"B2\" t=\"str\"><v>" +
                                          c.stored + "</v></c></row>",
                                      sst(plain + rich)),
                                 id);
      ASSERT_TRUE(outcome.file) << outcome.error;
      auto entries = test::readBack(outcome.file->bytes);
      auto strings = test::readTree(test::find(entries, "xl/sharedStrings.xml")->content);
      auto sheet = test::readTree(test::find(entries, "xl/worksheets/sheet1.xml")->content);
      ASSERT_TRUE(strings && sheet);
      std::vector<std::string> texts;
      for (auto t : strings->all("t")) texts.push_back(t->text());
      texts.push_back(sheet->all("v").back()->text());
      ASSERT_EQ(texts.size(), 4u);
      for (const auto& t : texts) {
        for (const char* escape : c.kept) {
          EXPECT_NE(t.find(escape), std::string::npos) << c.stored << " -> " << t;
        }
        EXPECT_EQ(t.find("\xEF\xBF\xBD"), std::string::npos) << c.stored << " -> " << t;
      }
    }
  }
  // Decoding and encoding again gives back every lone half exactly.
  for (const char* stored : {"_xD800_", "a_xdbff_b_xDC00_", "_xD800__xD800_"}) {
    LoneHalves halves;
    EXPECT_EQ(encodeCellText(decodeCellText(stored, &halves), &halves), stored);
  }
}

TEST(HostileParts, DeepNestingConvertsEveryParagraphOnce) {
  const int depth = 20000;
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<w:p><w:r><w:t>a</w:t></w:r><w:sdt>";
    close += "</w:sdt></w:p>";
  }
  std::string part =
      "<w:document xmlns:w=\"" + kW + "\"><w:body>" + open + close + "</w:body></w:document>";
  std::string out = convertWordPart(part, "knu");
  auto texts = test::textsOf(out, "t");
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(depth));
  for (const auto& t : texts) ASSERT_EQ(t, *convertTextUtf8("a", "knu"));

  std::string slideOpen, slideClose;
  for (int i = 0; i < depth; ++i) {
    slideOpen += "<a:p><a:r><a:t>a</a:t></a:r><p:x>";
    slideClose += "</p:x></a:p>";
  }
  auto slideTexts = test::textsOf(
      convertPresentationPart(
          slidePart("b").replace(slidePart("b").find("<a:p>"), 0, slideOpen + slideClose), "knu"),
      "t");
  ASSERT_EQ(slideTexts.size(), static_cast<std::size_t>(depth) + 1);
  for (const auto& t : slideTexts) ASSERT_NE(t, "a");
}

TEST(HostileParts, ManyMergedRangesLeaveExactlyTheCoveredCells) {
  // Row r merges columns A..B, and every other row also C..D as a second range; ranges overlap
  // on some rows, and their first cells convert while the rest stay as they were.
  const int rows = 4000;
  std::string data, merges;
  for (int r = 1; r <= rows; ++r) {
    std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\">";
    for (const char* col : {"A", "B", "C", "D", "E"}) {
      data += "<c r=\"" + std::string(col) + n + "\" t=\"inlineStr\"><is><t>ab</t></is></c>";
    }
    data += "</row>";
    merges += "<mergeCell ref=\"A" + n + ":B" + n + "\"/>";
    if (r % 2 == 0) merges += "<mergeCell ref=\"C" + n + ":D" + std::to_string(r + 1) + "\"/>";
  }
  auto outcome = convertBook(book(data, sst(""), "<mergeCells>" + merges + "</mergeCells>"));
  ASSERT_TRUE(outcome.file) << outcome.error;
  auto sheet = test::readTree(
      test::find(test::readBack(outcome.file->bytes), "xl/worksheets/sheet1.xml")->content);
  ASSERT_TRUE(sheet);
  auto cells = sheet->all("c");
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows) * 5);
  const std::string converted = *convertTextUtf8("ab", "knu");
  for (int r = 1; r <= rows; ++r) {
    for (int col = 0; col < 5; ++col) {
      // B is covered on every row; C starts a range on even rows and is covered on the odd
      // row after one; D is covered wherever a range of C..D holds it.
      bool covered =
          col == 1 || (col == 2 && r % 2 == 1 && r > 1) || (col == 3 && (r % 2 == 0 || r > 1));
      const auto* c = cells[(r - 1) * 5 + col];
      std::string shown = c->child("is")->child("t")->text();
      ASSERT_EQ(shown, covered ? "ab" : converted) << c->attr("r");
    }
  }
}

}  // namespace
}  // namespace qarvo
