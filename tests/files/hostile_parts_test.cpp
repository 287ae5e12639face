// Parts built to break the XML path: markup no conforming reader takes must fail with the
// format's message, whatever part it is in; what we write must read back exactly, whatever
// characters it carries; and deep nesting or many ranges must still convert correctly.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/formats/formats.h"
#include "files/formats/string_item.h"
#include "package_reader.h"
#include "presentation_part.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string kX = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string wordPart(const std::string& inner, const std::string& attrs = "") {
  return "<w:document xmlns:w=\"" + kW + "\"" + attrs + "><w:body><w:p><w:r><w:t>" + inner +
         "</w:t></w:r></w:p></w:body></w:document>";
}
std::string slidePart(const std::string& inner, const std::string& attrs = "") {
  return "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA + "\"" + attrs + "><a:p><a:r><a:t>" + inner +
         "</a:t></a:r></a:p></p:sld>";
}

test::FixtureEntry entry(std::string name, std::string content) {
  test::FixtureEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  return e;
}

// A workbook with one sheet whose cell A1 shows shared item 0; each part can be replaced.
std::vector<test::FixtureEntry> book(const std::string& sheetData, const std::string& strings,
                                     const std::string& tail = "") {
  auto rel = [](const char* id, const char* type, const char* target) {
    return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kR + "/" + type +
           "\" Target=\"" + target + "\"/>";
  };
  return {
      entry("_rels/.rels", "<Relationships xmlns=\"" + kPkg + "\">" +
                               rel("rId1", "officeDocument", "xl/workbook.xml") +
                               "</Relationships>"),
      entry("xl/workbook.xml", "<workbook xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "</sheets></workbook>"),
      entry("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + kPkg + "\">" +
                                              rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                              rel("rId2", "sharedStrings", "sharedStrings.xml") +
                                              rel("rId3", "styles", "styles.xml") +
                                              "</Relationships>"),
      entry("xl/styles.xml",
            "<styleSheet xmlns=\"" + kX +
                "\"><fonts count=\"1\"><font><name val=\"Calibri\"/></font></fonts>"
                "<cellXfs count=\"1\"><xf fontId=\"0\"/></cellXfs></styleSheet>"),
      entry("xl/sharedStrings.xml", strings),
      entry("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kX + "\"><sheetData>" + sheetData +
                                            "</sheetData>" + tail + "</worksheet>"),
  };
}
std::string sst(const std::string& items) {
  return "<sst xmlns=\"" + kX + "\">" + items + "</sst>";
}
const std::string kOneCell = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";

ConversionOutcome convertBook(const std::vector<test::FixtureEntry>& entries,
                              const std::string& id = "knu") {
  return convertFile(test::bytes(test::buildZip(entries)), "b.xlsx", id, [](int) {});
}

// Text content and attribute values that no XML 1.0 reader takes.
const std::pair<const char*, std::string> kIllFormedText[] = {
    {"raw U+0001", "a\x01"},
    {"raw U+0008", "\x08"},
    {"raw U+000B", "\x0B"},
    {"raw U+000C", "\x0C"},
    {"raw U+000E", "\x0E"},
    {"raw U+001F", "\x1F"},
    {"raw U+FFFE", "\xEF\xBF\xBE"},
    {"raw U+FFFF", "\xEF\xBF\xBF"},
    {"reference to U+0001", "&#1;"},
    {"reference to U+001F", "&#x1F;"},
    {"reference to U+FFFE", "&#xFFFE;"},
    {"raw ]]> in content", "a]]>b"},
    {"double hyphen in a comment", "<!-- a -- b -->"},
    {"unknown entity", "&nbsp;"},
};
const std::pair<const char*, std::string> kIllFormedAttributes[] = {
    {"raw < in an attribute", " q=\"<\""},
    {"a section opened inside an attribute", " q=\"<![CDATA[\">&#1;<!-- ]]> -->"},
    {"prefix that is not a name", " xmlns:.x=\"urn:x\""},
    {"prefix starting with a digit", " xmlns:1x=\"urn:x\""},
    {"raw control in an attribute", " q=\"\x02\""},
};

TEST(HostileParts, IllFormedMarkupFailsInEveryFormat) {
  auto expectRefused = [](auto&& convert, const std::string& part, const std::string& message,
                          const char* what) {
    try {
      convert(part);
      ADD_FAILURE() << "accepted: " << what;
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), message) << what;
    }
  };
  auto word = [](const std::string& p) { convertWordPart(p, "knu"); };
  auto slide = [](const std::string& p) { convertPresentationPart(p, "knu"); };
  const std::string kWordInvalid = "The Word document contains invalid XML.";
  const std::string kSlideInvalid = "The PowerPoint presentation contains invalid XML.";
  const std::string kBookInvalid = "The Excel workbook contains invalid XML.";
  std::vector<std::pair<const char*, std::pair<std::string, std::string>>> parts;
  for (const auto& [what, text] : kIllFormedText) {
    parts.push_back({what, {text, ""}});
  }
  for (const auto& [what, attrs] : kIllFormedAttributes) {
    parts.push_back({what, {"ab", attrs}});
  }
  for (const auto& [what, p] : parts) {
    const auto& [inner, attrs] = p;
    expectRefused(word, wordPart(inner, attrs), kWordInvalid, what);
    expectRefused(slide, slidePart(inner, attrs), kSlideInvalid, what);
    // The same markup in each part the workbook conversion reads.
    std::string item = "<si><t>" + inner + "</t></si>";
    std::string cell =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + inner + "</t></is></c></row>";
    auto strings = sst(item);
    strings.insert(4, attrs);
    auto inSheet = book(cell, sst(""));
    inSheet[5].content.insert(10, attrs);
    for (const auto& entries : {book(kOneCell, strings), inSheet}) {
      auto outcome = convertBook(entries);
      EXPECT_EQ(outcome.error, kBookInvalid) << what;
      EXPECT_FALSE(outcome.file) << what;
    }
  }
}

TEST(HostileParts, PartsDeclaringAnotherEncodingAreRefused) {
  // Parts are read as UTF-8 and written back with their declaration: one naming another
  // encoding would make every reader decode the output wrongly.
  auto declared = [](const char* encoding) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
  };
  for (const char* encoding : {"UTF-7", "ISO-8859-1", "UTF-16", "x"}) {
    EXPECT_THROW(convertWordPart(declared(encoding) + wordPart("ab", ""), "knu"), FileError)
        << encoding;
    EXPECT_THROW(convertPresentationPart(declared(encoding) + slidePart("ab", ""), "knu"),
                 FileError)
        << encoding;
    auto outcome = convertBook(book(kOneCell, declared(encoding) + sst("<si><t>ab</t></si>")));
    EXPECT_EQ(outcome.error, "The Excel workbook contains invalid XML.") << encoding;
  }
  for (const char* encoding : {"UTF-8", "utf-8"}) {
    std::string out = convertWordPart(declared(encoding) + wordPart("ab", ""), "knu");
    EXPECT_EQ(test::textsOf(out, "t").at(0), convertTextUtf8("ab", "knu")) << encoding;
  }
}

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
  EXPECT_EQ(t->text(), convertTextUtf8("a\rb\r\nc\td\t", "knu"));
  EXPECT_EQ(tree->all("rFonts").at(0)->attr("w:hint"), "e\r\t");

  std::string slide = "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA +
                      "\"><a:p><a:r><a:rPr lang=\"x&#10;y\"><a:latin typeface=\"T\" "
                      "q=\"&#13;\"/></a:rPr><a:t>" +
                      text + "</a:t></a:r></a:p></p:sld>";
  auto slideTree = test::readTree(convertPresentationPart(slide, "knu"));
  ASSERT_TRUE(slideTree);
  EXPECT_EQ(slideTree->all("latin").at(0)->attr("q"), "\r");
  EXPECT_EQ(slideTree->all("rPr").at(0)->attr("lang"), "x\ny");
  EXPECT_EQ(slideTree->all("t").at(0)->text(), convertTextUtf8("a\rb\r\nc\td\t", "knu"));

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
  for (const auto& t : texts) ASSERT_EQ(t, convertTextUtf8("a", "knu"));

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
  const std::string converted = convertTextUtf8("ab", "knu");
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
