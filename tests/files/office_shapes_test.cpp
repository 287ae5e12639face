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
// The converted font names in the tests below are compared with this exact string.
const std::string kFamily = "KarenKBC Unicode";  // the output family of "knu"

// The result is dereferenced without a check, so it is given only texts that convert. The tests
// use it to build the expected converted text rather than spelling converted strings out.
std::string k(const std::string& s) { return *convertTextUtf8(s, "knu"); }

// Zips the entries into an in-memory package and converts the whole file into "knu", ignoring the
// progress callback. The tests below change only the name's extension to move between the Word,
// PowerPoint and Excel cases.
ConversionOutcome convert(const std::vector<test::FixtureEntry>& entries, const char* name) {
  return convertFile(test::bytes(test::buildZip(entries)), name, "knu", [](int) {});
}

// Wraps the runs in one paragraph of a body. The defaults give an ordinary document part; the
// Strict test passes another namespace URI with the same root.
std::string wordDoc(const std::string& runs, const std::string& root = "w:document",
                    const std::string& ns = kW) {
  return "<" + root + " xmlns:w=\"" + ns + "\"><w:body><w:p>" + runs + "</w:p></w:body></" + root +
         ">";
}

// Each of the three runs has text, so each must come out with all four script slots set to the
// output family, every theme attribute removed and any w:hint kept. The third run's rFonts has
// only a theme and an explicit end tag.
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
    // Each wordDoc holds one run, so only the first rFonts is checked.
    const auto* fonts = tree->all("rFonts").at(0);
    for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
      EXPECT_EQ(fonts->attr(a), kFamily) << a << " in " << run;
    // The search for "heme" catches both spellings, the capitalised asciiTheme and the lower-case
    // cstheme.
    for (const auto& [name, value] : fonts->attributes)
      EXPECT_EQ(name.find("heme"), std::string::npos) << name << " kept in " << run;
    if (run.find("w:hint") != std::string::npos) {
      EXPECT_EQ(fonts->attr("w:hint"), "cs");
    }
  }
  // A run that is not converted keeps its themes.
  std::string untouched =
      "<w:r><w:rPr><w:rFonts w:cstheme=\"minorBidi\"/></w:rPr><w:delText>x</w:delText></w:r>";
  // This run's text sits in w:delText rather than w:t. The expectation treats that run as not
  // converted, so its cstheme attribute must remain.
  EXPECT_NE(convertWordPart(wordDoc(untouched), "knu").find("w:cstheme"), std::string::npos);
}

// A workbook whose one sheet shows the given cells; each part can be replaced or left out.
struct Book {
  // Row elements, placed verbatim inside sheetData.
  std::string cells;
  // One shared string, "ab", at index 0, so cells with t="s" and <v>0</v> show it.
  std::string strings = "<sst xmlns=\"" + kX + "\"><si><t>ab</t></si></sst>";
  // Resetting this leaves out both the style part and its rId3 relationship. The default holds one
  // font with a minor scheme and one cell format that points to it.
  std::optional<std::string> styles =
      "<styleSheet xmlns=\"" + kX +
      "\"><fonts count=\"1\"><font><sz val=\"10\"/><color rgb=\"FF112233\"/><name "
      "val=\"Arial\"/><family val=\"2\"/><scheme val=\"minor\"/></font></fonts>"
      "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\"/></cellXfs></styleSheet>";
  // Markup placed after sheetData inside the worksheet, such as conditional formats, validations
  // or tableParts.
  std::string sheetTail;
  // Whole entries appended after all the others, for tables and pivot caches.
  std::vector<test::FixtureEntry> extra;
  // Inner Relationship elements for the sheet; the sheet's rels part is written only when this is
  // non-empty.
  std::string sheetRels;
  // workbookTail goes inside the workbook after its sheets. workbookRels is appended after rId1 to
  // rId3, so its ids must avoid those three.
  std::string workbookTail, workbookRels;

  // The content-types part declares no Override at all, so any Override read back from a converted
  // package was added by the conversion.
  std::vector<test::FixtureEntry> entries() const {
    const auto rel = test::relationship;
    std::vector<test::FixtureEntry> out = {
        entry("[Content_Types].xml", "<Types xmlns=\"" + kTypes + "\"/>"),
        entry("_rels/.rels", "<Relationships xmlns=\"" + kPkg + "\">" +
                                 rel("rId1", "officeDocument", "xl/workbook.xml") +
                                 "</Relationships>"),
        entry("xl/workbook.xml", "<workbook xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
                                     "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                     "</sheets>" +
                                     workbookTail + "</workbook>"),
        entry("xl/_rels/workbook.xml.rels",
              "<Relationships xmlns=\"" + kPkg + "\">" +
                  rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                  rel("rId2", "sharedStrings", "sharedStrings.xml") +
                  (styles ? rel("rId3", "styles", "styles.xml") : "") + workbookRels +
                  "</Relationships>"),
        entry("xl/sharedStrings.xml", strings),
        entry("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
                                              "\"><sheetData>" + cells + "</sheetData>" +
                                              sheetTail + "</worksheet>"),
    };
    // The style part is appended only when present, matching the optional rId3 relationship above.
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

// A parsed tree stays null when its part is missing from the output or conversion failed. entries
// holds every part that was read back.
struct ConvertedBook {
  std::unique_ptr<test::XmlNode> sheet, styles, strings;
  std::vector<test::ReadEntry> entries;
};

// On a failed conversion this records a non-fatal failure and returns an empty result. Callers
// therefore assert that the trees exist before they use them.
ConvertedBook convertBook(const Book& book) {
  ConvertedBook c;
  auto outcome = convert(book.entries(), "b.xlsx");
  if (!outcome.file) {
    ADD_FAILURE() << outcome.error;
    return c;
  }
  c.entries = test::readBack(outcome.file->bytes);
  // Looks up an output entry by exact name and parses it; it yields null when the entry is absent.
  auto tree = [&](const char* name) -> std::unique_ptr<test::XmlNode> {
    const auto* e = test::find(c.entries, name);
    return e ? test::readTree(e->content) : nullptr;
  };
  c.sheet = tree("xl/worksheets/sheet1.xml");
  c.styles = tree("xl/styles.xml");
  c.strings = tree("xl/sharedStrings.xml");
  return c;
}

// A linear scan of every c element for the matching r attribute. When no cell matches, it records
// a failure and returns null.
const test::XmlNode* cellAt(const test::XmlNode& sheet, const std::string& ref) {
  for (const auto* c : sheet.all("c")) {
    if (c->attr("r") == ref) return c;
  }
  ADD_FAILURE() << "no cell " << ref;
  return nullptr;
}

// The font element of a cell's format, or an empty one where the cell has none.
const test::XmlNode* fontOf(const ConvertedBook& c, const test::XmlNode* cell) {
  // A single empty node shared by all calls. Every child lookup on it finds nothing, so valueOf
  // returns "" for it.
  static const test::XmlNode kNone;
  // An absent s parses to no digits and gives 0, the default format. An index at or past the
  // number of xf entries, such as 5 against a list of one, returns the empty node.
  std::size_t xf = std::strtoul(cell->attr("s").c_str(), nullptr, 10);
  auto formats = c.styles->all("cellXfs").at(0)->children("xf");
  if (xf >= formats.size()) return &kNone;
  std::size_t font = std::strtoul(formats[xf]->attr("fontId").c_str(), nullptr, 10);
  auto fonts = c.styles->all("fonts").at(0)->children("font");
  return font < fonts.size() ? fonts[font] : &kNone;
}

// An attribute of a child element, "" where either is missing.
std::string valueOf(const test::XmlNode* node, const char* child, const char* attribute = "val") {
  // A null node is accepted and reads as "".
  const auto* c = node ? node->child(child) : nullptr;
  return c ? c->attr(attribute) : std::string();
}

// A1 has no s, B1 has s="0" and C1 has s="5", which is past the single format. D1 is inline rich
// text with its own rFont, and E1 is a number. Each converted cell must keep its size, colour and
// family and lose only its scheme and name.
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
  // The inline run's own properties are converted in place, keeping its size of 9.
  const auto* run = cellAt(*c.sheet, "D1")->child("is")->child("r")->child("rPr");
  EXPECT_EQ(valueOf(run, "rFont"), kFamily);
  EXPECT_EQ(valueOf(run, "sz"), "9");
  EXPECT_FALSE(run->child("scheme"));
}

// The package has no style part and no styles relationship. A text cell alone must cause a new
// part, a relationship and a content-type Override to be added.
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
    // Only styles relationships are counted. The new one must target styles.xml and must take an
    // id not already used by the sheet or the shared strings.
    if (r->attr("Type") == kR + "/styles") {
      ++styleRels;
      EXPECT_EQ(r->attr("Target"), "styles.xml");
      EXPECT_NE(r->attr("Id"), "rId1");
      EXPECT_NE(r->attr("Id"), "rId2");
    }
  }
  EXPECT_EQ(styleRels, 1);
  auto types = test::readTree(test::find(c.entries, "[Content_Types].xml")->content);
  // The fixture declares no Override, so exactly one means the new style part is the only part
  // added to the content types.
  ASSERT_EQ(types->all("Override").size(), 1u);
  EXPECT_EQ(types->all("Override")[0]->attr("PartName"), "/xl/styles.xml");
  // Nothing to convert: nothing added.
  book.cells = "<row r=\"1\"><c r=\"B1\"><v>1</v></c></row>";
  ConvertedBook plain = convertBook(book);
  EXPECT_FALSE(test::find(plain.entries, "xl/styles.xml"));
}

// A table names its columns after its header cells, and formulas name the columns: header cells
// convert together with the names and every reference to them, or not at all.
TEST(OfficeShapes, TableHeadersConvertWithTheirColumnNamesAndReferences) {
  // The range A1:B3 with one totals row makes row 1 the header row, row 2 the body and row 3 the
  // totals row, so A3 holds the totals label.
  const std::string kTable = "<table xmlns=\"" + kX +
                             "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:B3\" "
                             "totalsRowCount=\"1\"><tableColumns count=\"2\">";
  // extra is spliced into the start tag, which is how column 1 receives its totalsRowLabel.
  auto column = [](const std::string& id, const std::string& name, const std::string& inner,
                   const std::string& extra = "") {
    return "<tableColumn id=\"" + id + "\" name=\"" + name + "\"" + extra + ">" + inner +
           "</tableColumn>";
  };
  // Column 1 carries the totals label. Column 2 carries a calculated formula and a totals-row
  // formula, both of which name a column.
  auto tablePart = [&](const std::string& a, const std::string& b, const std::string& label,
                       const std::string& calculated, const std::string& totals) {
    return kTable + column("1", a, "", " totalsRowLabel=\"" + label + "\"") +
           column("2", b,
                  "<calculatedColumnFormula>" + calculated +
                      "</calculatedColumnFormula><totalsRowFormula>" + totals +
                      "</totalsRowFormula>") +
           "</tableColumns></table>";
  };
  // Index 0 goes into cell B2, 1 into cell C4, 2 into the conditional format, 3 into the
  // validation and 4 into the defined name. The quoted "T[ab]" strings are text, not references,
  // and must never change.
  auto formulas = [](const std::string& a, const std::string& b) {
    // A cell's, a conditional format's, a validation's (the string is no reference), a name's.
    return std::vector<std::string>{"T[[#This Row],[" + a + "]]&amp;\"T[ab]\"",
                                    "COUNTA(T[" + a + "])", "T[" + b + "]", "INDIRECT(\"T[ab]\")",
                                    "SUM(T[" + a + "])"};
  };
  struct Case {
    const char* what;
    std::string a, b;    // the column names
    std::string ta, tb;  // the header cells' texts
    bool renamed;        // whether the table's headers convert
  };
  // In the first case each name equals its header cell, so everything converts together. In the
  // second case the texts convert into names that would collide, so the headers, names and
  // references must all stay as they were.
  const Case cases[] = {
      {"names equal to their cells", "ab", "cd", "ab", "cd", true},
      {"new names that would collide keep the table as it was", "bj", "jb", "bj", "jb", false},
  };
  for (const auto& c : cases) {
    Book book;
    // Shared string 0 is the first header text, 1 is the second and 2 is the totals label "ef".
    book.strings = "<sst xmlns=\"" + kX + "\"><si><t>" + c.ta + "</t></si><si><t>" + c.tb +
                   "</t></si><si><t>ef</t></si></sst>";
    auto f = formulas(c.a, c.b);
    // Row 1 holds the headers, A2 repeats the first header as body text, B2 and C4 hold formulas,
    // and A3 holds the totals label.
    book.cells =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"str\"><f>" +
        f[0] +
        "</f><v>x</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"C4\"><f>" +
        f[1] + "</f><v>1</v></c></row>";
    book.sheetTail =
        "<conditionalFormatting sqref=\"C4\"><cfRule type=\"expression\" "
        "priority=\"1\"><formula>" +
        f[2] +
        "</formula></cfRule></conditionalFormatting><dataValidations "
        "count=\"1\"><dataValidation type=\"list\" sqref=\"D4\"><formula1>" +
        f[3] +
        "</formula1></dataValidation></dataValidations><tableParts "
        "count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>";
    // This rId1 belongs to the sheet's own relationships and is separate from the workbook's rId1.
    book.sheetRels =
        "<Relationship Id=\"rId1\" Type=\"" + kR + "/table\" Target=\"../tables/table1.xml\"/>";
    book.workbookTail =
        "<definedNames><definedName name=\"N\">" + f[4] + "</definedName></definedNames>";
    const std::string table =
        tablePart(c.a, c.b, "ef", "T[[#This Row],[" + c.a + "]]", "SUBTOTAL(109,[" + c.b + "])");
    book.extra = {entry("xl/tables/table1.xml", table)};
    ConvertedBook out = convertBook(book);
    ASSERT_TRUE(out.sheet && out.strings) << c.what;
    // Reads a shared-string cell's index from v and returns that item's text from the converted
    // string table.
    auto shown = [&](const char* ref) {
      int item = std::atoi(cellAt(*out.sheet, ref)->child("v")->text().c_str());
      return out.strings->all("si").at(item)->child("t")->text();
    };
    // The expected form of header-side texts: converted only when the case says the table's
    // headers convert.
    auto to = [&](const std::string& s) { return c.renamed ? k(s) : s; };
    EXPECT_EQ(shown("A1"), to(c.ta)) << c.what;
    EXPECT_EQ(shown("B1"), to(c.tb)) << c.what;
    EXPECT_EQ(shown("A3"), to("ef")) << c.what;  // the totals label
    EXPECT_EQ(shown("A2"), k(c.ta)) << c.what;   // the body converts either way
    auto part = test::readTree(test::find(out.entries, "xl/tables/table1.xml")->content);
    auto columns = part->all("tableColumn");
    ASSERT_EQ(columns.size(), 2u);
    // Each name is its header cell's text.
    EXPECT_EQ(columns[0]->attr("name"), shown("A1")) << c.what;
    EXPECT_EQ(columns[1]->attr("name"), shown("B1")) << c.what;
    EXPECT_EQ(columns[0]->attr("totalsRowLabel"), shown("A3")) << c.what;
    std::string na = to(c.a), nb = to(c.b);
    EXPECT_EQ(part->all("calculatedColumnFormula")[0]->text(), "T[[#This Row],[" + na + "]]");
    EXPECT_EQ(part->all("totalsRowFormula")[0]->text(), "SUBTOTAL(109,[" + nb + "])");
    auto expected = formulas(na, nb);
    // The source wrote &amp; as an XML escape and the parsed text is unescaped, so this is spelled
    // out rather than taken from expected[0].
    EXPECT_EQ(cellAt(*out.sheet, "B2")->child("f")->text(),
              "T[[#This Row],[" + na + "]]&\"T[ab]\"");
    EXPECT_EQ(cellAt(*out.sheet, "C4")->child("f")->text(), expected[1]);
    // The first formula element in the sheet is the conditional format's.
    EXPECT_EQ(out.sheet->all("formula")[0]->text(), expected[2]);
    // expected[3] names no column, so the validation's quoted string must come out unchanged even
    // when the names are renamed.
    EXPECT_EQ(out.sheet->all("formula1")[0]->text(), expected[3]);
    auto book1 = test::readTree(test::find(out.entries, "xl/workbook.xml")->content);
    EXPECT_EQ(book1->all("definedName")[0]->text(), expected[4]);
  }
}

TEST(OfficeShapes, AHeaderCellThatIsNotItsColumnsNameKeepsBothAndAPivotsTableKeepsAll) {
  // With pivot set, the workbook gains a pivot cache whose source names the table as "t", lower
  // case. That case expects the table to be kept whole.
  auto bookWith = [](const std::string& table, bool pivot) {
    Book book;
    book.strings = "<sst xmlns=\"" + kX + "\"><si><t>ab</t></si><si><t>cd</t></si></sst>";
    book.cells =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    book.sheetTail = "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>";
    book.sheetRels =
        "<Relationship Id=\"rId1\" Type=\"" + kR + "/table\" Target=\"../tables/table1.xml\"/>";
    book.extra = {entry("xl/tables/table1.xml", table)};
    if (pivot) {
      book.workbookTail = "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId9\"/></pivotCaches>";
      book.workbookRels = "<Relationship Id=\"rId9\" Type=\"" + kR +
                          "/pivotCacheDefinition\" Target=\"pivotCache/cache1.xml\"/>";
      book.extra.push_back(entry("xl/pivotCache/cache1.xml",
                                 "<pivotCacheDefinition xmlns=\"" + kX +
                                     "\"><cacheSource type=\"worksheet\"><worksheetSource "
                                     "name=\"t\"/></cacheSource></pivotCacheDefinition>"));
    }
    return convertBook(book);
  };
  // Only the first column's name varies; the second is always "cd", matching B1.
  auto table = [](const std::string& first) {
    return "<table xmlns=\"" + kX +
           "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:B2\"><tableColumns "
           "count=\"2\"><tableColumn id=\"1\" name=\"" +
           first + "\"/><tableColumn id=\"2\" name=\"cd\"/></tableColumns></table>";
  };
  struct Case {
    const char* what;
    std::string first;
    bool pivot;
    std::string a1, b1, name1, name2;
  };
  // In the first case column 1 is named "zz" while A1 shows "ab", so both stay, while the matching
  // "cd" column converts with its cell. In the second case a pivot reads the table, so no header
  // or name converts.
  const Case cases[] = {
      {"a header cell that is not its name", "zz", false, "ab", k("cd"), "zz", k("cd")},
      {"a table a pivot reads", "ab", true, "ab", "cd", "ab", "cd"},
  };
  for (const auto& c : cases) {
    ConvertedBook out = bookWith(table(c.first), c.pivot);
    ASSERT_TRUE(out.sheet && out.strings) << c.what;
    auto shown = [&](const char* ref) {
      int item = std::atoi(cellAt(*out.sheet, ref)->child("v")->text().c_str());
      return out.strings->all("si").at(item)->child("t")->text();
    };
    EXPECT_EQ(shown("A1"), c.a1) << c.what;
    EXPECT_EQ(shown("B1"), c.b1) << c.what;
    auto part = test::readTree(test::find(out.entries, "xl/tables/table1.xml")->content);
    EXPECT_EQ(part->all("tableColumn")[0]->attr("name"), c.name1) << c.what;
    EXPECT_EQ(part->all("tableColumn")[1]->attr("name"), c.name2) << c.what;
  }
}

// A pivot cache matches its fields to the header cells of its source by text when refreshed.
TEST(OfficeShapes, PivotSourceHeadersKeepTheTextTheCacheNamesItsFieldsBy) {
  // The two fields are named "ab" and "cd", the texts of the header cells A1 and B1.
  auto cacheOf = [](const std::string& source) {
    return "<pivotCacheDefinition xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
           "\"><cacheSource type=\"worksheet\">" + source +
           "</cacheSource><cacheFields count=\"2\"><cacheField name=\"ab\"/><cacheField "
           "name=\"cd\"/></cacheFields></pivotCacheDefinition>";
  };
  struct Case {
    const char* what;
    std::string source;
    bool kept;
  };
  // The sheet is named "S". The first source says "s" and is kept because the names ignore case. A
  // missing sheet or a source with an r:id, which points to another workbook, does not tie the
  // headers, so they convert.
  const Case cases[] = {
      {"a range of this sheet (names ignore case)", "<worksheetSource ref=\"A1:B2\" sheet=\"s\"/>",
       true},
      {"a range of a sheet it does not have", "<worksheetSource ref=\"A1:B2\" sheet=\"T\"/>",
       false},
      {"another workbook", "<worksheetSource ref=\"A1:B2\" sheet=\"S\" r:id=\"rId1\"/>", false},
  };
  for (const auto& c : cases) {
    Book book;
    book.strings = "<sst xmlns=\"" + kX + "\"><si><t>ab</t></si><si><t>cd</t></si></sst>";
    book.cells =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>";
    book.workbookTail = "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId9\"/></pivotCaches>";
    book.workbookRels = "<Relationship Id=\"rId9\" Type=\"" + kR +
                        "/pivotCacheDefinition\" Target=\"pivotCache/pivotCacheDefinition1.xml\"/>";
    std::string cache = cacheOf(c.source);
    book.extra = {entry("xl/pivotCache/pivotCacheDefinition1.xml", cache)};
    ConvertedBook out = convertBook(book);
    ASSERT_TRUE(out.sheet && out.strings) << c.what;
    auto shown = [&](const char* ref) {
      int item = std::atoi(cellAt(*out.sheet, ref)->child("v")->text().c_str());
      return out.strings->all("si").at(item)->child("t")->text();
    };
    EXPECT_EQ(shown("A1"), c.kept ? "ab" : k("ab")) << c.what;
    EXPECT_EQ(shown("B1"), c.kept ? "cd" : k("cd")) << c.what;
    // A2 is below the header row and converts in every case.
    EXPECT_EQ(shown("A2"), k("ab")) << c.what;
    // The cache part is never rewritten; it must equal its source byte for byte in every case.
    EXPECT_EQ(test::find(out.entries, "xl/pivotCache/pivotCacheDefinition1.xml")->content, cache);
  }
}

// Each package holds only the main parts with a Strict namespace URI, and each must be refused
// with its format's own message and no file.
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

// Covers exact duplicates and names that differ only in letter case. The message names the later
// of the two entries, such as word/Header1.xml after word/header1.xml.
TEST(OfficeShapes, NamesHeldTwiceAreRefusedInEveryFormat) {
  const std::string doc = wordDoc("<w:r><w:t>ab</w:t></w:r>");
  const std::string slide =
      "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA + "\"><a:p><a:r><a:t>ab</a:t></a:r></a:p></p:sld>";
  Book book;
  book.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  // A full workbook with a second shared-strings entry appended after the first.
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
  // Two identical folder entries next to one document part must still convert.
  EXPECT_TRUE(folders.file) << folders.error;
}

// An XML declaration carrying the given encoding label, standalone="yes" and a CRLF line ending.
std::string declared(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"yes\"?>\r\n";
}

// Each label covers bytes that are all ASCII, so the text reads the same as UTF-8. Both a Word
// part and a workbook's shared strings must convert and be relabelled UTF-8.
TEST(OfficeShapes, EncodingLabelsAreTakenWhereTheBytesReadTheSame) {
  // ASCII bytes under an ASCII-compatible label: converted, written back labelled UTF-8.
  for (const char* label : {"US-ASCII", "us-ascii", "ISO-8859-1", "windows-1252", "ascii"}) {
    std::string out = convertWordPart(declared(label) + wordDoc("<w:r><w:t>ab</w:t></w:r>"), "knu");
    EXPECT_EQ(test::textsOf(out, "t").at(0), k("ab")) << label;
    // The source label must not survive in the output declaration.
    EXPECT_EQ(out.find("encoding=\"" + std::string(label)), std::string::npos) << label;
    EXPECT_NE(out.find("encoding=\"UTF-8\""), std::string::npos) << label;

    Book book;
    book.cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    // The declaration is prepended to the shared-strings part, the part whose text converts.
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
  // The first two put bytes above 0x7F into text under the single-byte label. The third declares
  // UTF-16 over single-byte content, and the fourth uses a label that names no known encoding.
  const std::string refused[] = {
      latin1 + wordDoc("<w:r><w:t>caf\xE9</w:t></w:r>"),
      latin1 + wordDoc("<w:r><w:t>caf\xC3\xA9</w:t></w:r>"),
      declared("UTF-16") + wordDoc("<w:r><w:t>ab</w:t></w:r>"),
      declared("x-unknown") + wordDoc("<w:r><w:t>ab</w:t></w:r>"),
  };
  for (const auto& text : refused) {
    auto outcome = convert({entry("word/document.xml", text)}, "a.docx");
    // Each refusal uses the Word document's invalid-XML message, not a separate encoding message.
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
  // The byte above 0x7F is only in a comment after the root. Because the slide has text, the part
  // is still refused.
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
