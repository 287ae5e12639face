/*
 * Builds the sample inputs the fuzz targets start from: a plain text, and a Word, PowerPoint and
 * Excel package, each held as parts named with their content. It also packs part lists into a zip
 * through our own writer. Each sample gathers the cases the converters and their checks must
 * handle: runs with and without properties, text nested in boxes, tables and charts, groups broken
 * by line breaks or carried through fields, relationship targets written several ways, and
 * worksheet tables.
 */
#include "sample_packages.h"

#include "files/zip/zip_archive.h"

namespace qarvo::fuzz {

namespace {

// Prefixed to every XML part except the relationship parts, which start directly with kPkgRels.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Holds only the opening tag; each use appends its Relationship elements and the closing tag.
const std::string kPkgRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Type becomes kRelNs + "/" + type, so rel(..., "worksheet", ...) is what typeEndsWith(r,
// "/worksheet") picks out; the target is written as given and resolved only when read.
std::string rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target +
         "\"/>";
}

// Legacy-font text as typed: ASCII letters and digits that the converters map, a Zawgyi run and
// characters that must be escaped in markup.
const std::string kTyped = "u&amp;Ekm;f 12 \xE1\x80\x80\xE1\x80\xBB\xE1\x80\xAC= =c";

// The Word sample covers the main document plus notes, a header, a footer, comments, a header with
// a capitalised name, styles and an image part.
Sample word() {
  const std::string ns =
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"" +
      kRelNs + "\"";
  // Each paragraph has three runs: the text in a run whose properties already name rFonts, "=x" in
  // a run with no properties, and "a" after a tab, so every paragraph exercises both the
  // existing-rFonts path and the made-properties path of the part check.
  auto paragraph = [](const std::string& text) {
    // The text run already has xml:space preserve and the "=x" run does not, so the check sees the
    // attribute both kept and added.
    return "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r><w:r><w:t>=x</w:t></w:r><w:r><w:tab/><w:t>a</w:t></w:r></w:p>";
  };
  // The package has no word/_rels/document.xml.rels, so relationsOf gives the document an empty
  // list.
  return {
      Format::Word,
      "sample.docx",
      {{"[Content_Types].xml", kDecl + "<Types/>"},
       {"_rels/.rels",
        kPkgRels + rel("rId1", "officeDocument", "word/document.xml") + "</Relationships>"},
       {"word/document.xml",
        kDecl + "<w:document " + ns + "><w:body>" + paragraph(kTyped) + paragraph("") +
            // A text box in a run, holding a table whose cell holds its own paragraph.
            "<w:p><w:r><w:t>=</w:t></w:r><w:r><w:pict><w:txbxContent><w:tbl><w:tr><w:tc>" +
            paragraph("=box") +
            "</w:tc></w:tr></w:tbl></w:txbxContent></w:pict></w:r><w:r><w:rPr>"
            "<w:rStyle w:val=\"S\"/></w:rPr><w:t>b</w:t></w:r></w:p>"
            // Deleted text and field codes stay; theme fonts beside the families.
            "<w:p><w:del><w:r><w:delText>u&amp;E</w:delText></w:r></w:del><w:r>"
            "<w:instrText>HYPERLINK</w:instrText></w:r><w:r><w:rPr><w:rFonts "
            "w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\" "
            "w:hint=\"eastAsia\"/><w:b/></w:rPr><w:t>m;f</w:t><w:t>xy</w:t></w:r>"
            "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/></w:r></w:p>"
            "<w:sectPr/></w:body></w:document>"},
       {"word/header1.xml", kDecl + "<w:hdr " + ns + ">" + paragraph("head") + "</w:hdr>"},
       {"word/footnotes.xml", kDecl + "<w:footnotes " + ns + "><w:footnote w:id=\"1\">" +
                                  paragraph("note") + "</w:footnote></w:footnotes>"},
       {"word/footer2.xml",
        kDecl + "<w:ftr " + ns + ">" + paragraph("foot") +
            "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
            "xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:t>1</w:t></w:r></w:p>"
            "</w:ftr>"},
       {"word/endnotes.xml", kDecl + "<w:endnotes " + ns + "><w:endnote w:id=\"2\">" +
                                 paragraph("=end") + "</w:endnote></w:endnotes>"},
       {"word/comments.xml",
        kDecl + "<w:comments " + ns + ">" + paragraph("not converted") + "</w:comments>"},
       {"word/Header3.xml", kDecl + "<w:hdr " + ns + ">" + paragraph("not selected") + "</w:hdr>"},
       {"word/styles.xml", kDecl + "<w:styles " + ns + "/>"},
       {"word/media/image1.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\0", 12)}}};
}

// The slide's relationship part exists but lists nothing, so relationsOf on the slide gives an
// empty list rather than none. The chart title holds a DrawingML paragraph under c:rich, which
// collectDrawing reaches through any element, while c:v holds no a:t.
Sample presentation() {
  const std::string ns =
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  // In the layout, the first run's properties hold ln, solidFill and hlinkClick, so the three new
  // fonts are expected before hlinkClick. "a=", the field and "=b" form one group, in which the
  // existing a:cs keeps panose and gains the family, with latin and ea placed before it. The field
  // and the run after a:br have no rPr and must gain one.
  return {
      Format::Presentation,
      "sample.pptx",
      {{"[Content_Types].xml", kDecl + "<Types/>"},
       {"ppt/presentation.xml", kDecl + "<p:presentation " + ns + "/>"},
       {"ppt/slides/slide1.xml",
        kDecl + "<p:sld " + ns +
            "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:rPr lang=\"en\"/><a:t>" + kTyped +
            "</a:t></a:r><a:r><a:t>=b</a:t></a:r></a:p><a:p><a:fld><a:t>1</a:t></a:fld>"
            "</a:p>" +
            // KarenKBC pairs "==" and "++" across run boundaries: a group ends at a line break
            // and at a paragraph's end, and goes on through a field.
            "<a:p><a:r><a:t>x=</a:t></a:r><a:br/><a:r><a:t>=y+</a:t></a:r><a:br/><a:r><a:t>+z"
            "</a:t></a:r></a:p><a:p><a:r><a:t>x=</a:t></a:r><a:fld type=\"slidenum\"><a:t>=1+"
            "</a:t></a:fld><a:r><a:t>+y</a:t></a:r></a:p><a:p><a:r><a:t>p=</a:t></a:r></a:p>"
            "<a:p><a:r><a:t>=q</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"},
       {"ppt/slides/_rels/slide1.xml.rels", kPkgRels + "</Relationships>"},
       {"ppt/slideLayouts/slideLayout1.xml",
        kDecl + "<p:sldLayout " + ns +
            "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:pPr/><a:r><a:rPr b=\"1\"><a:ln/>"
            "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:hlinkClick r:id=\"\" "
            "xmlns:r=\"" +
            kRelNs +
            "\"/></a:rPr><a:t>a=</a:t></a:r><a:fld id=\"{1}\" "
            "type=\"slidenum\"><a:t>&lt;#&gt;</a:t></a:fld><a:r><a:rPr><a:cs typeface=\"X\" "
            "panose=\"0\"/></a:rPr><a:t>=b</a:t></a:r><a:br/><a:r><a:t>=c</a:t></a:r>"
            "<a:endParaRPr/></a:p><a:p><a:endParaRPr lang=\"en\"/></a:p></p:txBody></p:sp>"
            "</p:spTree></p:cSld></p:sldLayout>"},
       {"ppt/charts/chart1.xml",
        kDecl + "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>"
                "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>u&amp;E</a:t></a:r></a:p>"
                "</c:rich></c:tx></c:title><c:v>cached</c:v></c:chart></c:chartSpace>"},
       {"ppt/theme/theme1.xml",
        kDecl + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                "name=\"T\"><a:themeElements/></a:theme>"},
       {"docProps/thumbnail.jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)}}};
}

// Worksheet targets are written relative, absolute, through "..", and relative again; each
// resolves to xl/worksheets/sheetN.xml. With a worksheet map, rId2 and rId3 map to the separator
// name. Sheet1 uses string 0 from A1 and from F1, which has style 1 and a hyperlink through an
// external relationship; hidden sheet2 puts shared-string cells under formulas, one of them an
// array over B2:B3.
Sample workbook() {
  // The default namespace is SpreadsheetML, so workbook elements carry no prefix; r: is the
  // relationships namespace that the sheet, hyperlink and table ids use.
  const std::string ns =
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"" +
      kRelNs + "\"";
  // Shared string 0 is kTyped, 1 is a rich string split as "a=" and "=b", 2 is a row of _x…_
  // escape forms, 3 is the text of the merged range A2:C2, and 4 is a rich string with an empty
  // run, two texts in one run, and phonetic text. Style 1 applies the bold Arial font.
  return {
      Format::Workbook,
      "sample.xlsx",
      {{"[Content_Types].xml", kDecl + "<Types/>"},
       {"_rels/.rels",
        kPkgRels + rel("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>"},
       {"xl/workbook.xml", kDecl + "<workbook " + ns +
                               "><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "<sheet name=\"Two\" sheetId=\"2\" state=\"hidden\" "
                               "r:id=\"rId4\"/><sheet name=\"Three\" sheetId=\"3\" "
                               "r:id=\"rId5\"/><sheet name=\"Four\" sheetId=\"4\" "
                               "r:id=\"rId6\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        kPkgRels + rel("rId1", "worksheet", "worksheets/sheet1.xml") +
            rel("rId2", "sharedStrings", "sharedStrings.xml") +
            rel("rId3", "styles", "styles.xml") +
            rel("rId4", "worksheet", "/xl/worksheets/sheet2.xml") +
            rel("rId5", "worksheet", "worksheets/../worksheets/sheet3.xml") +
            rel("rId6", "worksheet", "worksheets/sheet4.xml") + "</Relationships>"},
       {"xl/sharedStrings.xml",
        kDecl + "<sst " + ns + " count=\"5\" uniqueCount=\"5\"><si><t>" + kTyped +
            "</t></si><si><r><t>a=</t></r><r><rPr><b/><rFont val=\"Arial\"/><scheme "
            "val=\"minor\"/></rPr><t>=b</t></r><phoneticPr fontId=\"0\"/></si>"
            "<si><t xml:space=\"preserve\"> u_x0009_E_x005F_x0041_ _xD800_ _xD83D__xDE00_ "
            "_xFFFE_ _X0041_ _x00_</t></si>"
            "<si><t>merged</t></si><si><r/><r><rPr/><t>=r</t></r><r><t>s=</t><t>x</t></r>"
            "<rPh><t>phonetic</t></rPh></si></sst>"},
       {"xl/styles.xml", kDecl + "<styleSheet " + ns +
                             "><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                             "<scheme val=\"minor\"/></font><font><b/><name val=\"Arial\"/>"
                             "</font></fonts><cellXfs count=\"2\"><xf numFmtId=\"0\" "
                             "fontId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" applyFont=\"1\"/>"
                             "</cellXfs></styleSheet>"},
       {"xl/worksheets/sheet1.xml",
        kDecl + "<worksheet " + ns +
            "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
            "t=\"s\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>ef</t></is></c>"
            "<c r=\"D1\" t=\"str\"><f>A1</f><v>ab</v></c><c r=\"E1\"><v>12</v></c>"
            "<c r=\"F1\" t=\"s\" s=\"1\"><v>0</v></c><c r=\"G1\" s=\"1\"><v>3</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v>3</v></c>"
            "<c r=\"C2\" t=\"s\"><v>3</v></c><c r=\"D2\" t=\"s\"><v>2</v></c></row>"
            "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A2:C2\"/></mergeCells>"
            "<hyperlinks><hyperlink ref=\"F1\" r:id=\"rId1\"/></hyperlinks></worksheet>"},
       {"xl/worksheets/_rels/sheet1.xml.rels",
        kPkgRels + "<Relationship Id=\"rId1\" Type=\"" + kRelNs +
            "/hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>"
            "</Relationships>"},
       {"xl/worksheets/sheet2.xml",
        kDecl + "<worksheet " + ns +
            "><sheetData><row r=\"2\"><c r=\"A2\" t=\"s\"><f>X1</f><v>4</v></c>"
            "<c r=\"B2\" t=\"s\"><f t=\"array\" ref=\"B2:B3\">X1</f><v>1</v></c></row>"
            "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>4</v></c><c r=\"B3\" t=\"s\"><v>1</v></c>"
            "<c r=\"C3\" t=\"inlineStr\"><is><r><t>=x</t></r><r><rPr><sz val=\"9\"/></rPr>"
            "<t>=y</t></r></is></c><c r=\"D3\" t=\"s\"><v>4</v></c></row></sheetData>"
            "</worksheet>"},
       // Texts of their own only: nothing merged, linked or computed.
       {"xl/worksheets/sheet3.xml",
        kDecl + "<worksheet " + ns +
            "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>" + kTyped +
            "</t></is></c><c r=\"B1\" t=\"str\"><v>=c</v></c><c t=\"inlineStr\">"
            "<is><t xml:space=\"preserve\"> u&amp;E </t></is></c><c r=\"D1\" t=\"n\"><v>2</v>"
            "</c></row></sheetData></worksheet>"},
       // Tables: their header and totals rows keep their text (a table without a header row, one
       // without a range, one outside the package and one the package lacks change nothing).
       {"xl/worksheets/sheet4.xml",
        kDecl + "<worksheet " + ns +
            "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
            "t=\"inlineStr\"><is><t>=h</t></is></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"str\"><v>=b</v></c>"
            "</row><row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"inlineStr\">"
            "<is><t>=t</t></is></c></row></sheetData><tableParts count=\"2\"><tablePart "
            "r:id=\"rId1\"/><tablePart r:id=\"rId2\"/></tableParts></worksheet>"},
       {"xl/worksheets/_rels/sheet4.xml.rels",
        kPkgRels + rel("rId1", "table", "../tables/table1.xml") +
            rel("rId2", "table", "../tables/table2.xml") +
            rel("rId3", "table", "../tables/table3.xml") + "<Relationship Id=\"rId4\" Type=\"" +
            kRelNs + "/table\" Target=\"https://example.org/t.xml\" TargetMode=\"External\"/>" +
            rel("rId5", "table", "../tables/missing.xml") + "</Relationships>"},
       {"xl/tables/table1.xml",
        kDecl + "<table " + ns +
            " id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:B3\" totalsRowCount=\"1\">"
            "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"u&amp;E\"/>"
            "<tableColumn id=\"2\" name=\"=h\"/></tableColumns></table>"},
       {"xl/tables/table2.xml",
        kDecl + "<table " + ns + " id=\"2\" ref=\"C1:C1\" headerRowCount=\"0\"/>"},
       {"xl/tables/table3.xml", kDecl + "<table " + ns + " id=\"3\" ref=\"no range\"/>"}}};
}

// The text sample is one part with an empty name: a UTF-8 byte-order mark, then lines ending in
// CRLF and LF.
Sample text() {
  return {Format::Text,
          "sample.txt",
          {{"",
            "\xEF\xBB\xBF"
            "u&Ekm;f\r\n=c\n"}}};
}

}  // namespace

std::vector<Sample> samplePackages() { return {text(), word(), presentation(), workbook()}; }

// Packs parts with our own ZipWriter, deflating entries at even indices and storing those at odd
// indices, so any list of two or more parts uses both methods.
std::vector<std::uint8_t> zipOf(const std::vector<Part>& parts) {
  ZipWriter writer;
  // The same two values that plainZip writes into each header's time and date fields, so entries
  // from the two writers do not differ there.
  const DosDateTime when{0x6000, 0x5821};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i % 2) {
      writer.addStored(parts[i].name, parts[i].content, when);
    } else {
      writer.addDeflated(parts[i].name, *deflateContent(parts[i].content), when);
    }
  }
  return writer.finish({});
}

}  // namespace qarvo::fuzz
