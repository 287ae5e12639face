// Documents in the shapes office programs and other producers write them: theme-bound fonts,
// tables, workbooks without or beyond their style sheet, Strict packages, names held twice and
// parts labelled with other encodings. Each converted text must end up in the output family, and
// nothing may come back unconverted as if it had succeeded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/formats/formats.h"
#include "package_reader.h"
#include "part_conversion.h"
#include "part_fixtures.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::entry, test::kA, test::kPkg, test::kR, test::kTypes, test::kW, test::kX;
const std::string kFamily = "KarenKBC Unicode";  // the output family of "knu"

std::string k(const std::string& s) { return *convertTextUtf8(s, "knu"); }

ConversionOutcome convert(const std::vector<test::FixtureEntry>& entries, const char* name) {
  return convertFile(test::bytes(test::buildZip(entries)), name, "knu", [](int) {});
}

std::string wordDoc(const std::string& runs, const std::string& root = "w:document",
                    const std::string& ns = kW) {
  return "<" + root + " xmlns:w=\"" + ns + "\"><w:body><w:p>" + runs + "</w:p></w:body></" + root +
         ">";
}

TEST(OfficeShapes, ConvertedWordRunsDropTheirThemeFonts) {
  // Word writes the legacy family with a theme for complex scripts; the theme would win.
  const std::string runs[] = {
      "<w:r><w:rPr><w:rFonts w:ascii=\"Old\" w:hAnsi=\"Old\" w:cstheme=\"minorBidi\"/></w:rPr>"
      "<w:t>ab</w:t></w:r>",
      "<w:r><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\" "
      "w:eastAsiaTheme=\"minorEastAsia\" w:cstheme=\"minorBidi\" w:hint=\"cs\"/><w:b/></w:rPr>"
      "<w:t>ab</w:t></w:r>",
      "<w:r><w:rPr><w:rFonts w:eastAsiaTheme=\"majorEastAsia\"></w:rFonts></w:rPr><w:t>ab</w:t>"
      "</w:r>",
  };
  for (const auto& run : runs) {
    auto tree = test::readTree(convertWordPart(wordDoc(run), "knu"));
    ASSERT_TRUE(tree);
    const auto* fonts = tree->all("rFonts").at(0);
    for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
      EXPECT_EQ(fonts->attr(a), kFamily) << a << " in " << run;
    for (const auto& [name, value] : fonts->attributes)
      EXPECT_EQ(name.find("heme"), std::string::npos) << name << " kept in " << run;
    if (run.find("w:hint") != std::string::npos) {
      EXPECT_EQ(fonts->attr("w:hint"), "cs");
    }
  }
  // A run that is not converted keeps its themes.
  std::string untouched =
      "<w:r><w:rPr><w:rFonts w:cstheme=\"minorBidi\"/></w:rPr><w:delText>x</w:delText></w:r>";
  EXPECT_NE(convertWordPart(wordDoc(untouched), "knu").find("w:cstheme"), std::string::npos);
}

// A workbook whose one sheet shows the given cells; each part can be replaced or left out.
struct Book {
  std::string cells;
  std::string strings = "<sst xmlns=\"" + kX + "\"><si><t>ab</t></si></sst>";
  std::optional<std::string> styles =
      "<styleSheet xmlns=\"" + kX +
      "\"><fonts count=\"1\"><font><sz val=\"10\"/><color rgb=\"FF112233\"/><name "
      "val=\"Arial\"/><family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
      "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\"/></cellXfs></styleSheet>";
  std::string sheetTail;
  std::vector<test::FixtureEntry> extra;
  std::string sheetRels;

  std::vector<test::FixtureEntry> entries() const {
    const auto rel = test::relationship;
    std::vector<test::FixtureEntry> out = {
        entry("[Content_Types].xml", "<Types xmlns=\"" + kTypes + "\"/>"),
        entry("_rels/.rels", "<Relationships xmlns=\"" + kPkg + "\">" +
                                 rel("rId1", "officeDocument", "xl/workbook.xml") +
                                 "</Relationships>"),
        entry("xl/workbook.xml", "<workbook xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
                                     "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                     "</sheets></workbook>"),
        entry("xl/_rels/workbook.xml.rels",
              "<Relationships xmlns=\"" + kPkg + "\">" +
                  rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                  rel("rId2", "sharedStrings", "sharedStrings.xml") +
                  (styles ? rel("rId3", "styles", "styles.xml") : "") + "</Relationships>"),
        entry("xl/sharedStrings.xml", strings),
        entry("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
                                              "\"><sheetData>" + cells + "</sheetData>" +
                                              sheetTail + "</worksheet>"),
    };
    if (styles) out.push_back(entry("xl/styles.xml", *styles));
    if (!sheetRels.empty()) {
      out.push_back(
          entry("xl/worksheets/_rels/sheet1.xml.rels",
                "<Relationships xmlns=\"" + kPkg + "\">" + sheetRels + "</Relationships>"));
    }
    for (const auto& e : extra) out.push_back(e);
    return out;
  }
};

struct ConvertedBook {
  std::unique_ptr<test::XmlNode> sheet, styles, strings;
  std::vector<test::ReadEntry> entries;
};

ConvertedBook convertBook(const Book& book) {
  ConvertedBook c;
  auto outcome = convert(book.entries(), "b.xlsx");
  if (!outcome.file) {
    ADD_FAILURE() << outcome.error;
    return c;
  }
  c.entries = test::readBack(outcome.file->bytes);
  auto tree = [&](const char* name) -> std::unique_ptr<test::XmlNode> {
    const auto* e = test::find(c.entries, name);
    return e ? test::readTree(e->content) : nullptr;
  };
  c.sheet = tree("xl/worksheets/sheet1.xml");
  c.styles = tree("xl/styles.xml");
  c.strings = tree("xl/sharedStrings.xml");
  return c;
}

const test::XmlNode* cellAt(const test::XmlNode& sheet, const std::string& ref) {
  for (const auto* c : sheet.all("c")) {
    if (c->attr("r") == ref) return c;
  }
  ADD_FAILURE() << "no cell " << ref;
  return nullptr;
}

// The font element of a cell's format, or an empty one where the cell has none.
const test::XmlNode* fontOf(const ConvertedBook& c, const test::XmlNode* cell) {
  static const test::XmlNode kNone;
  std::size_t xf = std::strtoul(cell->attr("s").c_str(), nullptr, 10);
  auto formats = c.styles->all("cellXfs").at(0)->children("xf");
  if (xf >= formats.size()) return &kNone;
  std::size_t font = std::strtoul(formats[xf]->attr("fontId").c_str(), nullptr, 10);
  auto fonts = c.styles->all("fonts").at(0)->children("font");
  return font < fonts.size() ? fonts[font] : &kNone;
}

// An attribute of a child element, "" where either is missing.
std::string valueOf(const test::XmlNode* node, const char* child, const char* attribute = "val") {
  const auto* c = node ? node->child(child) : nullptr;
  return c ? c->attr(attribute) : std::string();
}

TEST(OfficeShapes, ConvertedCellsGetTheirOwnFontRenamedWithoutItsScheme) {
  // s absent and s="0": the default format; s="5": beyond the formats, shown as the default.
  Book book;
  book.cells =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"0\" t=\"s\"><v>0</v></c>"
      "<c r=\"C1\" s=\"5\" t=\"s\"><v>0</v></c><c r=\"D1\" t=\"inlineStr\"><is><r><rPr><sz "
      "val=\"9\"/><rFont val=\"Old\"/><scheme val=\"minor\"/></rPr><t>ab</t></r></is></c>"
      "<c r=\"E1\"><v>1</v></c></row>";
  ConvertedBook c = convertBook(book);
  ASSERT_TRUE(c.sheet && c.styles);
  for (const char* ref : {"A1", "B1", "C1"}) {
    const auto* font = fontOf(c, cellAt(*c.sheet, ref));
    EXPECT_EQ(valueOf(font, "name"), kFamily) << ref;
    EXPECT_EQ(valueOf(font, "sz"), "10") << ref;
    EXPECT_EQ(valueOf(font, "color", "rgb"), "FF112233") << ref;
    EXPECT_EQ(valueOf(font, "family"), "2") << ref;
    EXPECT_FALSE(font->child("scheme")) << ref;
  }
  // The number cell keeps the source font, scheme and all.
  EXPECT_FALSE(cellAt(*c.sheet, "E1")->attribute("s"));
  EXPECT_TRUE(c.styles->all("font").at(0)->child("scheme"));
  const auto* run = cellAt(*c.sheet, "D1")->child("is")->child("r")->child("rPr");
  EXPECT_EQ(valueOf(run, "rFont"), kFamily);
  EXPECT_EQ(valueOf(run, "sz"), "9");
  EXPECT_FALSE(run->child("scheme"));
}

TEST(OfficeShapes, WorkbookWithoutStylePartGainsOne) {
  Book book;
  book.styles.reset();
  book.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>1</v></c></row>";
  ConvertedBook c = convertBook(book);
  ASSERT_TRUE(c.sheet);
  ASSERT_TRUE(c.styles) << "no style part written";
  EXPECT_EQ(valueOf(fontOf(c, cellAt(*c.sheet, "A1")), "name"), kFamily);
  EXPECT_FALSE(cellAt(*c.sheet, "B1")->attribute("s"));
  auto rels = test::readTree(test::find(c.entries, "xl/_rels/workbook.xml.rels")->content);
  int styleRels = 0;
  for (const auto* r : rels->all("Relationship")) {
    if (r->attr("Type") == kR + "/styles") {
      ++styleRels;
      EXPECT_EQ(r->attr("Target"), "styles.xml");
      EXPECT_NE(r->attr("Id"), "rId1");
      EXPECT_NE(r->attr("Id"), "rId2");
    }
  }
  EXPECT_EQ(styleRels, 1);
  auto types = test::readTree(test::find(c.entries, "[Content_Types].xml")->content);
  ASSERT_EQ(types->all("Override").size(), 1u);
  EXPECT_EQ(types->all("Override")[0]->attr("PartName"), "/xl/styles.xml");
  // Nothing to convert: nothing added.
  book.cells = "<row r=\"1\"><c r=\"B1\"><v>1</v></c></row>";
  ConvertedBook plain = convertBook(book);
  EXPECT_FALSE(test::find(plain.entries, "xl/styles.xml"));
}

TEST(OfficeShapes, TableHeadersAndTotalsKeepTheTextTheirColumnsAreNamedBy) {
  Book book;
  book.strings =
      "<sst xmlns=\"" + kX + "\"><si><t>ab</t></si><si><t>cd</t></si><si><t>ef</t></si></sst>";
  book.cells =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>0</v></c></row>";
  book.sheetTail = "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>";
  book.sheetRels =
      "<Relationship Id=\"rId1\" Type=\"" + kR + "/table\" Target=\"../tables/table1.xml\"/>";
  const std::string table = "<table xmlns=\"" + kX +
                            "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:B3\" "
                            "totalsRowCount=\"1\"><tableColumns count=\"2\"><tableColumn "
                            "id=\"1\" name=\"ab\" totalsRowLabel=\"ef\"/><tableColumn id=\"2\" "
                            "name=\"cd\"/></tableColumns></table>";
  book.extra = {entry("xl/tables/table1.xml", table)};
  ConvertedBook c = convertBook(book);
  ASSERT_TRUE(c.sheet && c.strings);
  auto shown = [&](const char* ref) {
    int item = std::atoi(cellAt(*c.sheet, ref)->child("v")->text().c_str());
    return c.strings->all("si").at(item)->child("t")->text();
  };
  EXPECT_EQ(shown("A1"), "ab");  // header
  EXPECT_EQ(shown("B1"), "cd");
  EXPECT_EQ(shown("A3"), "ef");  // totals label
  EXPECT_EQ(shown("A2"), k("ab"));
  EXPECT_EQ(shown("B2"), k("cd"));
  EXPECT_EQ(shown("A4"), k("ab"));  // outside the table
  EXPECT_EQ(test::find(c.entries, "xl/tables/table1.xml")->content, table);
}

TEST(OfficeShapes, StrictPackagesAreRefusedInEveryFormat) {
  const std::string strictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  const std::string strictP = "http://purl.oclc.org/ooxml/presentationml/main";
  const std::string strictA = "http://purl.oclc.org/ooxml/drawingml/main";
  struct Case {
    const char* name;
    std::vector<test::FixtureEntry> entries;
    const char* message;
  };
  const Case cases[] = {
      {"a.docx",
       {entry("word/document.xml", wordDoc("<w:r><w:t>ab</w:t></w:r>", "w:document", strictW))},
       "This Word document is saved in the Strict Open XML format, which cannot be converted. "
       "Save it as an ordinary Word document (.docx) and try again."},
      {"a.pptx",
       {entry("ppt/presentation.xml", "<p:presentation xmlns:p=\"" + strictP + "\"/>"),
        entry("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"" + strictP + "\" xmlns:a=\"" + strictA +
                                           "\"><a:p><a:r><a:t>ab</a:t></a:r></a:p></p:sld>")},
       "This PowerPoint presentation is saved in the Strict Open XML format, which cannot be "
       "converted. Save it as an ordinary PowerPoint presentation (.pptx) and try again."},
  };
  for (const auto& c : cases) {
    auto outcome = convert(c.entries, c.name);
    EXPECT_FALSE(outcome.file) << c.name;
    EXPECT_EQ(outcome.error, c.message) << c.name;
  }
}

TEST(OfficeShapes, NamesHeldTwiceAreRefusedInEveryFormat) {
  const std::string doc = wordDoc("<w:r><w:t>ab</w:t></w:r>");
  const std::string slide =
      "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA + "\"><a:p><a:r><a:t>ab</a:t></a:r></a:p></p:sld>";
  Book book;
  book.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  auto twiceStrings = book.entries();
  twiceStrings.push_back(entry("xl/sharedStrings.xml", book.strings));
  auto caseStrings = book.entries();
  caseStrings.push_back(entry("XL/SharedStrings.xml", book.strings));
  struct Case {
    const char* name;
    std::vector<test::FixtureEntry> entries;
    std::string twice;
  };
  const Case cases[] = {
      {"a.docx",
       {entry("word/document.xml", doc), entry("word/document.xml", doc)},
       "word/document.xml"},
      {"a.docx",
       {entry("word/document.xml", doc), entry("word/header1.xml", doc),
        entry("word/Header1.xml", doc)},
       "word/Header1.xml"},
      {"a.pptx",
       {entry("ppt/presentation.xml", "<p/>"), entry("ppt/slides/slide1.xml", slide),
        entry("ppt/slides/slide1.xml", slide)},
       "ppt/slides/slide1.xml"},
      {"a.xlsx", twiceStrings, "xl/sharedStrings.xml"},
      {"a.xlsx", caseStrings, "XL/SharedStrings.xml"},
  };
  for (const auto& c : cases) {
    auto outcome = convert(c.entries, c.name);
    EXPECT_FALSE(outcome.file) << c.name << " " << c.twice;
    EXPECT_EQ(outcome.error, "This file is damaged: it holds more than one entry named \"" +
                                 c.twice +
                                 "\". Open it in the program that made it, save it again and "
                                 "convert that copy.");
  }
  // Folder entries are names only: one listed twice harms nothing.
  auto folders =
      convert({entry("word/", ""), entry("word/", ""), entry("word/document.xml", doc)}, "a.docx");
  EXPECT_TRUE(folders.file) << folders.error;
}

std::string declared(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"yes\"?>\r\n";
}

TEST(OfficeShapes, EncodingLabelsAreTakenWhereTheBytesReadTheSame) {
  // ASCII bytes under an ASCII-compatible label: converted, written back labelled UTF-8.
  for (const char* label : {"US-ASCII", "us-ascii", "ISO-8859-1", "windows-1252", "ascii"}) {
    std::string out = convertWordPart(declared(label) + wordDoc("<w:r><w:t>ab</w:t></w:r>"), "knu");
    EXPECT_EQ(test::textsOf(out, "t").at(0), k("ab")) << label;
    EXPECT_EQ(out.find("encoding=\"" + std::string(label)), std::string::npos) << label;
    EXPECT_NE(out.find("encoding=\"UTF-8\""), std::string::npos) << label;

    Book book;
    book.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    book.strings = declared(label) + book.strings;
    auto outcome = convert(book.entries(), "b.xlsx");
    ASSERT_TRUE(outcome.file) << label << ": " << outcome.error;
    auto entries = test::readBack(outcome.file->bytes);
    const auto* strings = test::find(entries, "xl/sharedStrings.xml");
    EXPECT_NE(strings->content.find("encoding=\"UTF-8\""), std::string::npos) << label;
    EXPECT_NE(strings->content.find(k("ab")), std::string::npos) << label;
  }
  // Where the bytes read otherwise under the label, or the label is not one the bytes fit,
  // a part that would be written back is refused.
  const std::string latin1 = declared("ISO-8859-1");
  const std::string refused[] = {
      latin1 + wordDoc("<w:r><w:t>caf\xE9</w:t></w:r>"),
      latin1 + wordDoc("<w:r><w:t>caf\xC3\xA9</w:t></w:r>"),
      declared("UTF-16") + wordDoc("<w:r><w:t>ab</w:t></w:r>"),
      declared("x-unknown") + wordDoc("<w:r><w:t>ab</w:t></w:r>"),
  };
  for (const auto& text : refused) {
    auto outcome = convert({entry("word/document.xml", text)}, "a.docx");
    EXPECT_EQ(outcome.error, "The Word document contains invalid XML.") << text;
  }
  // A presentation part with no text is kept byte for byte whatever it declares; one with text
  // under a label its bytes do not bear out is refused.
  const std::string theme = latin1 + "<a:theme xmlns:a=\"" + kA + "\" name=\"Th\xE8me\"/>";
  const std::string slide =
      "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA + "\"><a:p><a:r><a:t>ab</a:t></a:r></a:p></p:sld>";
  auto kept = convert({entry("ppt/presentation.xml", "<p/>"), entry("ppt/theme/theme1.xml", theme),
                       entry("ppt/slides/slide1.xml", slide)},
                      "a.pptx");
  ASSERT_TRUE(kept.file) << kept.error;
  auto entries = test::readBack(kept.file->bytes);
  EXPECT_EQ(test::find(entries, "ppt/theme/theme1.xml")->content, theme);
  EXPECT_NE(test::find(entries, "ppt/slides/slide1.xml")->content.find(k("ab")), std::string::npos);
  auto broken = convert({entry("ppt/presentation.xml", "<p/>"),
                         entry("ppt/slides/slide1.xml", latin1 + slide + "<!-- \xE9 -->")},
                        "a.pptx");
  EXPECT_EQ(broken.error, "The PowerPoint presentation contains invalid XML.");
  // A label that is no encoding name at all is a malformed declaration, refused in every part,
  // with text or without.
  for (const char* label : {"UT\xEF\xBF\xBD", "U T", "8bit", ""}) {
    auto malformed = convert(
        {entry("ppt/presentation.xml", "<p/>"),
         entry("ppt/theme/theme1.xml", declared(label) + "<a:theme xmlns:a=\"" + kA + "\"/>")},
        "a.pptx");
    EXPECT_EQ(malformed.error, "The PowerPoint presentation contains invalid XML.") << label;
  }
}

}  // namespace
}  // namespace qarvo
