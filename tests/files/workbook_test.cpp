// Excel workbooks, patched in place: which cells convert, the formats and fonts they get, the
// shared string table, and everything else kept exactly.
#include "files/formats/excel/workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "engine/utf.h"
#include "files/formats/excel/string_item.h"
#include "files/formats/formats.h"
#include "package_reader.h"
#include "part_fixtures.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::buildZip;

const std::string kNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kPkg = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";

std::string rels(const std::string& body) {
  return "<Relationships " + kPkg + ">" + body + "</Relationships>";
}
std::string rel(const std::string& id, const std::string& type, const std::string& target,
                const std::string& extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + type + "\" Target=\"" + target + "\"" +
         extra + "/>";
}

const std::string kChart = "<c:chartSpace xmlns:c=\"urn:c\"><c:v>ab</c:v></c:chartSpace>";

std::vector<test::FixtureEntry> workbook() {
  return {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels", rels(rel("rId1", "officeDocument", "xl/workbook.xml"))},
      {"xl/workbook.xml", "<workbook " + kNs +
                              "><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
                              "<sheet name=\"Two\" sheetId=\"2\" state=\"hidden\" "
                              "r:id=\"rId2\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                          rel("rId2", "worksheet", "/xl/worksheets/sheet2.xml") +
                                          rel("rId3", "sharedStrings", "sharedStrings.xml") +
                                          rel("rId4", "styles", "styles.xml"))},
      {"xl/sharedStrings.xml",
       "<sst " + kNs +
           " count=\"9\" uniqueCount=\"5\"><si><t>ab</t></si>"
           "<si><r><t>a=</t></r><r><rPr><b/><rFont val=\"Arial\"/></rPr><t>=b</t></r></si>"
           "<si><t>cd</t></si><si><t>ext</t></si><si><t xml:space=\"preserve\">in "
           "_x000D_</t></si></sst>"},
      {"xl/styles.xml",
       "<styleSheet " + kNs +
           "><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><scheme "
           "val=\"minor\"/></font>"
           "<font><b/><sz val=\"9\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>"
           "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"3\" fontId=\"1\" "
           "applyFont=\"1\"/></cellXfs>"
           "</styleSheet>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet " + kNs +
           "><sheetData>"
           "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" "
           "t=\"str\"><f>A1</f><v>ab</v></c>"
           "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c>"
           "<c r=\"F1\" t=\"inlineStr\"><is><t>ef</t></is></c><c r=\"G1\" "
           "t=\"s\"><v>1</v></c><c r=\"H1\" t=\"str\"><v>gh</v></c>"
           "<c r=\"I1\" t=\"str\"><f t=\"array\" ref=\"I1:J1\">A1</f><v>ij</v></c>"
           "<c r=\"J1\" t=\"str\"><v>ij</v></c></row>"
           "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B2\" s=\"1\"><v>12</v></c>"
           "<c r=\"D2\" t=\"s\"><v>3</v></c></row>"
           "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"s\"><v>2</v></c></row>"
           "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A3:C3\"/></mergeCells>"
           "<hyperlinks><hyperlink ref=\"D1\" r:id=\"rId1\"/><hyperlink ref=\"E1\" "
           "location=\"Two!A1\"/></hyperlinks>"
           "</worksheet>"},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       rels(rel("rId1", "hyperlink", "https://example.org/", " TargetMode=\"External\""))},
      {"xl/worksheets/sheet2.xml", "<worksheet " + kNs +
                                       "><sheetData><row r=\"1\"><c r=\"A1\" "
                                       "t=\"s\"><v>0</v></c></row></sheetData></worksheet>"},
      {"xl/charts/chart1.xml", kChart, true, "chart note"},
  };
}

struct Converted {
  std::vector<test::ReadEntry> entries;
  std::vector<int> progress;
  std::unique_ptr<test::XmlNode> strings, styles, sheet1, sheet2;
};

Converted convert(const std::string& id) {
  Converted c;
  auto outcome = convertFile(test::bytes(buildZip(workbook())), "book.xlsx", id,
                             [&](int p) { c.progress.push_back(p); });
  EXPECT_TRUE(outcome.file) << outcome.error;
  if (!outcome.file) return c;
  EXPECT_EQ(outcome.file->mediaType,
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  c.entries = test::readBack(outcome.file->bytes);
  auto part = [&](const char* name) {
    return test::readTree(test::find(c.entries, name)->content);
  };
  c.strings = part("xl/sharedStrings.xml");
  c.styles = part("xl/styles.xml");
  c.sheet1 = part("xl/worksheets/sheet1.xml");
  c.sheet2 = part("xl/worksheets/sheet2.xml");
  return c;
}

using Node = const test::XmlNode*;

Node cell(const test::XmlNode& sheet, const std::string& ref) {
  for (Node c : sheet.all("c")) {
    if (c->attr("r") == ref) return c;
  }
  ADD_FAILURE() << "no cell " << ref;
  static const test::XmlNode kNone;
  return &kNone;
}

std::vector<Node> all(const test::XmlNode& part, const char* local) { return part.all(local); }

std::string textOf(Node n) { return n ? n->text() : std::string(); }
int number(const std::string& s) { return std::atoi(s.c_str()); }

// The text a shared-string cell shows.
std::string shown(const Converted& c, const test::XmlNode& sheet, const std::string& ref) {
  int item = number(textOf(cell(sheet, ref)->child("v")));
  std::string text;
  for (Node t : all(*c.strings, "si").at(item)->all("t")) text += t->text();
  return text;
}

// The family of the font of a cell's format.
std::string family(const Converted& c, Node cellNode) {
  int xf = number(cellNode->attr("s"));
  int font = number(all(*c.styles, "xf").at(xf)->attr("fontId"));
  return all(*c.styles, "font").at(font)->child("name")->attr("val");
}

TEST(Workbook, ConvertsTheTextCellsTheRulesName) {
  Converted c = convert("karenkbc");
  ASSERT_TRUE(c.sheet1);
  auto kbc = [](const char* s) { return *convertTextUtf8(s, "karenkbc"); };
  EXPECT_EQ(c.progress, (std::vector<int>{10, 53, 85, 100}));
  // One shared item shown by three cells (one on the hidden sheet) converts once, in place.
  EXPECT_EQ(shown(c, *c.sheet1, "A1"), kbc("ab"));
  EXPECT_EQ(shown(c, *c.sheet1, "A2"), kbc("ab"));
  EXPECT_EQ(shown(c, *c.sheet2, "A1"), kbc("ab"));
  int copies = 0;
  for (Node si : all(*c.strings, "si")) copies += textOf(si->child("t")) == kbc("ab");
  EXPECT_EQ(copies, 1);
  // Merged: the first cell converts; the covered one still shows the source text.
  EXPECT_EQ(shown(c, *c.sheet1, "A3"), kbc("cd"));
  EXPECT_EQ(shown(c, *c.sheet1, "B3"), "cd");
  // Linked outside: kept; the same item in a plain cell converts; an inside link converts.
  EXPECT_EQ(shown(c, *c.sheet1, "D1"), "ext");
  EXPECT_EQ(shown(c, *c.sheet1, "D2"), kbc("ext"));
  // The escape of a carriage return is decoded before converting, not converted as letters.
  EXPECT_EQ(shown(c, *c.sheet1, "E1"), encodeCellText(kbc("in \r")));
  EXPECT_EQ(all(*c.sheet1, "hyperlink").size(), 2u);
  // Formulas keep their cached text; numbers keep their format.
  EXPECT_EQ(textOf(cell(*c.sheet1, "C1")->child("v")), "ab");
  EXPECT_EQ(cell(*c.sheet1, "B2")->attr("s"), "1");
  EXPECT_EQ(textOf(cell(*c.sheet1, "F1")->child("is")->child("t")), kbc("ef"));
  // A text kept as the cell's own value, without a formula, is plain text too.
  EXPECT_EQ(textOf(cell(*c.sheet1, "H1")->child("v")), kbc("gh"));
  // ... but not a cached result in the range of an array formula.
  EXPECT_EQ(textOf(cell(*c.sheet1, "J1")->child("v")), "ij");
  // Rich text: the pair joins across the runs, every run names the family, the cell format stays.
  auto rich = all(*c.strings, "si").at(1);
  std::vector<std::string> runs;
  for (Node r : rich->children("r")) {
    runs.push_back(textOf(r->child("t")));
    EXPECT_EQ(r->child("rPr")->child("rFont")->attr("val"), "KarenKBC Unicode");
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].substr(runs[0].size() - 3), "\u201C");
  EXPECT_EQ(runs[1], kbc("b"));
  EXPECT_FALSE(cell(*c.sheet1, "G1")->attribute("s"));
}

TEST(Workbook, ConvertedCellsGetFormatsOfTheirOwn) {
  Converted c = convert("knu");
  ASSERT_TRUE(c.sheet1);
  auto a1 = cell(*c.sheet1, "A1"), a2 = cell(*c.sheet1, "A2"), f1 = cell(*c.sheet1, "F1");
  EXPECT_EQ(family(c, a1), "KarenKBC Unicode");
  EXPECT_EQ(family(c, a2), "KarenKBC Unicode");
  EXPECT_EQ(family(c, cell(*c.sheet1, "B2")), "Arial");
  EXPECT_EQ(family(c, cell(*c.sheet1, "H1")), "KarenKBC Unicode");
  EXPECT_EQ(a1->attr("s"), f1->attr("s"));  // equal formats once
  // Every copied font keeps its other fields, the default format's too, but not its scheme.
  int fontA1 = number(all(*c.styles, "xf").at(number(a1->attr("s")))->attr("fontId"));
  Node defaultFont = all(*c.styles, "font").at(fontA1);
  ASSERT_TRUE(defaultFont->child("sz"));
  EXPECT_EQ(defaultFont->child("sz")->attr("val"), "11");
  EXPECT_FALSE(defaultFont->child("scheme"));
  int fontA2 = number(all(*c.styles, "xf").at(number(a2->attr("s")))->attr("fontId"));
  Node copied = all(*c.styles, "font").at(fontA2);
  EXPECT_TRUE(copied->child("b"));
  EXPECT_EQ(copied->child("sz")->attr("val"), "9");
  EXPECT_EQ(all(*c.styles, "xf").size(), 4u);
  EXPECT_EQ(all(*c.styles, "cellXfs").at(0)->attr("count"), "4");
}

// One item that cells need both as it was (a formula's cached text) and converted, in either
// order: each cell shows the item it should, every copy reads as its item does, and the item
// comes out the same wherever it is converted. An index that names no item of the source must
// still name none once the copies stand after the source's items.
TEST(Workbook, AnItemNeededBothWaysIsCopied) {
  const std::string source = "<si><r><rPr><b/></rPr><t>ab</t></r></si>";
  struct Shown {
    int item;
    bool kept;
  };
  struct Case {
    std::vector<Shown> cells;
    std::vector<bool> convertedItems;  // what the table then holds, item by item
    std::vector<int> shownItems;       // the index each cell is written with
  };
  const Case cases[] = {
      {{{0, true}, {0, false}, {0, true}, {0, false}}, {false, true}, {0, 1, 0, 1}},
      {{{0, false}, {0, true}, {0, false}}, {true, false}, {0, 1, 0}},
      // Past the source's one item: 1 would name the copy, 5 names nothing either way.
      {{{0, false}, {0, true}, {1, false}, {1, true}, {5, false}}, {true, false}, {0, 1, 2, 2, 5}},
      {{{1, false}, {0, false}}, {true}, {2, 0}},
  };
  for (const auto& c : cases) {
    std::string row = "<row r=\"1\">";
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      row += "<c r=\"" + std::string(1, static_cast<char>('A' + i)) + "1\" t=\"s\">" +
             (c.cells[i].kept ? "<f>1</f>" : "") + "<v>" + std::to_string(c.cells[i].item) +
             "</v></c>";
    }
    row += "</row>";
    auto outcome = test::convertBook(test::book(row, test::sst(source)), "karenkbc");
    ASSERT_TRUE(outcome.file) << outcome.error;
    auto entries = test::readBack(outcome.file->bytes);
    std::string table = test::find(entries, "xl/sharedStrings.xml")->content;
    std::vector<std::string> items;
    for (auto at = table.find("<si>"); at != std::string::npos; at = table.find("<si>", at + 1)) {
      items.push_back(table.substr(at, table.find("</si>", at) + 5 - at));
    }
    ASSERT_EQ(items.size(), c.convertedItems.size()) << row << table;
    std::string converted;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!c.convertedItems[i]) {
        EXPECT_EQ(items[i], source) << i;
        continue;
      }
      if (converted.empty()) converted = items[i];
      EXPECT_EQ(items[i], converted) << i;
      EXPECT_NE(items[i].find("KarenKBC Unicode"), std::string::npos) << items[i];
    }
    auto sheet = test::readTree(test::find(entries, "xl/worksheets/sheet1.xml")->content);
    auto cells = sheet->all("c");
    ASSERT_EQ(cells.size(), c.cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(textOf(cells[i]->child("v")), std::to_string(c.shownItems[i])) << row;
    }
  }
}

TEST(Workbook, EverythingElseIsCopiedExactly) {
  auto source = workbook();
  std::string zip = buildZip(source);
  auto outcome = convertFile(test::bytes(zip), "book.xlsx", "knu", [](int) {});
  ASSERT_TRUE(outcome.file) << outcome.error;
  auto sourceBytes = test::bytes(zip);
  ZipArchive in = *openZip(sourceBytes), out = *openZip(outcome.file->bytes);
  ASSERT_EQ(in.entries.size(), out.entries.size());
  for (std::size_t i = 0; i < in.entries.size(); ++i) {
    const auto &a = in.entries[i], &b = out.entries[i];
    EXPECT_EQ(a.name, b.name);
    bool patched = a.name == "xl/sharedStrings.xml" || a.name == "xl/styles.xml" ||
                   a.name.starts_with("xl/worksheets/sheet");
    if (patched) continue;
    auto ra = rawZipData(in, a), rb = rawZipData(out, b);
    EXPECT_TRUE(std::equal(ra.begin(), ra.end(), rb.begin(), rb.end())) << a.name;
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.dosDate, b.dosDate);
  }
}

TEST(Workbook, DamagedOrUnreadableWorkbooksFail) {
  const std::string kInvalid = "The Excel workbook contains invalid XML.";
  const std::string kStrict =
      "This Excel workbook is saved in the Strict Open XML format, which cannot be converted. "
      "Save it as an ordinary Excel workbook (.xlsx) and try again.";
  struct Case {
    std::size_t entry;
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {6, "<worksheet " + kNs + "><sheetData><row>", kInvalid},
      {6, "<worksheet " + kNs + ">&nbsp;</worksheet>", kInvalid},
      {2,
       "<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
       "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><sheets><sheet "
       "name=\"One\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
       kStrict},
  };
  for (const auto& c : cases) {
    auto source = workbook();
    source[c.entry].content = c.content;
    std::vector<int> progress;
    auto broken = convertFile(test::bytes(buildZip(source)), "b.xlsx", "knu",
                              [&](int p) { progress.push_back(p); });
    EXPECT_EQ(broken.error, c.error) << c.content;
    EXPECT_FALSE(broken.file);
    ASSERT_FALSE(progress.empty());
    EXPECT_NE(progress.back(), 100) << c.content;
  }
  auto none = convertFile(test::bytes(buildZip({{"a.xml", "<a/>"}})), "b.xlsx", "knu", [](int) {});
  EXPECT_EQ(none.error, "This is not a valid Excel workbook.");
}

TEST(CellText, EscapesAreDecodedForConversionAndWrittenBack) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case decoded[] = {
      {"a_x000D_b_x005F_x0041_", "a\rb_x0041_"},
      {"_xD83D__xDE00_!", "\U0001F600!"},  // a character beyond the first plane, as two halves
      {"_xD83D_x", "\uFFFDx"},             // a half alone is no character
  };
  for (const auto& c : decoded) EXPECT_EQ(decodeCellText(c.stored), c.shown) << c.stored;
  EXPECT_EQ(encodeCellText("a\rb_x0041_\n"), "a_x000D_b_x005F_x0041_\n");
}

}  // namespace
}  // namespace qarvo
