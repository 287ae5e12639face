// The parts the file tests build by hand: one paragraph of Word, one of a slide, and a workbook
// with one sheet whose cell A1 shows shared item 0, each part replaceable.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"
#include "zip_builder.h"

namespace qarvo::test {

inline const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline const std::string kX = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

inline std::string wordPart(const std::string& inner, const std::string& attrs = "") {
  return "<w:document xmlns:w=\"" + kW + "\"" + attrs + "><w:body><w:p><w:r><w:t>" + inner +
         "</w:t></w:r></w:p></w:body></w:document>";
}
inline std::string slidePart(const std::string& inner, const std::string& attrs = "") {
  return "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA + "\"" + attrs + "><a:p><a:r><a:t>" + inner +
         "</a:t></a:r></a:p></p:sld>";
}

inline const std::string kTypes = "http://schemas.openxmlformats.org/package/2006/content-types";

inline std::string relationship(const char* id, const char* type, const char* target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kR + "/" + type + "\" Target=\"" +
         target + "\"/>";
}

inline FixtureEntry entry(std::string name, std::string content) {
  FixtureEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  return e;
}

inline std::vector<FixtureEntry> book(const std::string& sheetData, const std::string& strings,
                                      const std::string& tail = "") {
  const auto rel = relationship;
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
inline std::string sst(const std::string& items) {
  return "<sst xmlns=\"" + kX + "\">" + items + "</sst>";
}
inline const std::string kOneCell = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";

inline ConversionOutcome convertBook(const std::vector<FixtureEntry>& entries,
                                     const std::string& id = "knu") {
  return convertFile(bytes(buildZip(entries)), "b.xlsx", id, [](int) {});
}

}  // namespace qarvo::test
