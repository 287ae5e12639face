#include "sample_packages.h"

#include "files/zip/zip_archive.h"

namespace qarvo::fuzz {

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkgRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

std::string rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target +
         "\"/>";
}

// Legacy-font text as typed: ASCII letters and digits that the converters map, a Zawgyi run and
// characters that must be escaped in markup.
const std::string kTyped = "u&amp;Ekm;f 12 \xE1\x80\x80\xE1\x80\xBB\xE1\x80\xAC= =c";

Sample word() {
  const std::string ns =
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"" +
      kRelNs + "\"";
  auto paragraph = [](const std::string& text) {
    return "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r><w:r><w:t>=x</w:t></w:r><w:r><w:tab/><w:t>a</w:t></w:r></w:p>";
  };
  return {Format::Word,
          "sample.docx",
          {{"[Content_Types].xml", kDecl + "<Types/>"},
           {"_rels/.rels",
            kPkgRels + rel("rId1", "officeDocument", "word/document.xml") + "</Relationships>"},
           {"word/document.xml", kDecl + "<w:document " + ns + "><w:body>" + paragraph(kTyped) +
                                     paragraph("") + "<w:sectPr/></w:body></w:document>"},
           {"word/header1.xml", kDecl + "<w:hdr " + ns + ">" + paragraph("head") + "</w:hdr>"},
           {"word/footnotes.xml", kDecl + "<w:footnotes " + ns + "><w:footnote w:id=\"1\">" +
                                      paragraph("note") + "</w:footnote></w:footnotes>"},
           {"word/styles.xml", kDecl + "<w:styles " + ns + "/>"},
           {"word/media/image1.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\0", 12)}}};
}

Sample presentation() {
  const std::string ns =
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  return {Format::Presentation,
          "sample.pptx",
          {{"[Content_Types].xml", kDecl + "<Types/>"},
           {"ppt/presentation.xml", kDecl + "<p:presentation " + ns + "/>"},
           {"ppt/slides/slide1.xml",
            kDecl + "<p:sld " + ns +
                "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:rPr lang=\"en\"/><a:t>" + kTyped +
                "</a:t></a:r><a:r><a:t>=b</a:t></a:r></a:p><a:p><a:fld><a:t>1</a:t></a:fld>"
                "</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"},
           {"ppt/slides/_rels/slide1.xml.rels", kPkgRels + "</Relationships>"},
           {"docProps/thumbnail.jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)}}};
}

Sample workbook() {
  const std::string ns =
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"" +
      kRelNs + "\"";
  return {
      Format::Workbook,
      "sample.xlsx",
      {{"[Content_Types].xml", kDecl + "<Types/>"},
       {"_rels/.rels",
        kPkgRels + rel("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>"},
       {"xl/workbook.xml", kDecl + "<workbook " + ns +
                               "><sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "</sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", kPkgRels + rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                          rel("rId2", "sharedStrings", "sharedStrings.xml") +
                                          rel("rId3", "styles", "styles.xml") + "</Relationships>"},
       {"xl/sharedStrings.xml",
        kDecl + "<sst " + ns + " count=\"2\" uniqueCount=\"2\"><si><t>" + kTyped +
            "</t></si><si><r><t>a=</t></r><r><rPr><b/><rFont val=\"Arial\"/></rPr><t>=b</t></r>"
            "</si></sst>"},
       {"xl/styles.xml", kDecl + "<styleSheet " + ns +
                             "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                             "</font></fonts><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\"/>"
                             "</cellXfs></styleSheet>"},
       {"xl/worksheets/sheet1.xml",
        kDecl + "<worksheet " + ns +
            "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
            "t=\"s\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>ef</t></is></c>"
            "<c r=\"D1\" t=\"str\"><f>A1</f><v>ab</v></c><c r=\"E1\"><v>12</v></c></row>"
            "</sheetData></worksheet>"}}};
}

Sample text() {
  return {Format::Text,
          "sample.txt",
          {{"",
            "\xEF\xBB\xBF"
            "u&Ekm;f\r\n=c\n"}}};
}

}  // namespace

std::vector<Sample> samplePackages() { return {text(), word(), presentation(), workbook()}; }

std::vector<std::uint8_t> zipOf(const std::vector<Part>& parts) {
  ZipWriter writer;
  const DosDateTime when{0x6000, 0x5821};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i % 2) {
      writer.addStored(parts[i].name, parts[i].content, when);
    } else {
      writer.addDeflated(parts[i].name, deflateContent(parts[i].content), when);
    }
  }
  return writer.finish({});
}

}  // namespace qarvo::fuzz
