// The parts the file tests build by hand: one paragraph of Word, one of a slide, and a workbook
// with one sheet whose cell A1 shows shared item 0, each part replaceable.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"
#include "ooxml_fixture.h"

namespace qarvo::test {

inline std::string wordPart(const std::string& inner, const std::string& attrs = "") {
  return "<w:document xmlns:w=\"" + kW + "\"" + attrs + "><w:body><w:p><w:r><w:t>" + inner +
         "</w:t></w:r></w:p></w:body></w:document>";
}
inline std::string slidePart(const std::string& inner, const std::string& attrs = "") {
  return "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"" + kA + "\"" + attrs + "><a:p><a:r><a:t>" + inner +
         "</a:t></a:r></a:p></p:sld>";
}

inline std::vector<FixtureEntry> book(const std::string& sheetData, const std::string& strings,
                                      const std::string& tail = "") {
  return workbookFrame("<styleSheet xmlns=\"" + kX +
                           "\"><fonts count=\"1\"><font><name val=\"Calibri\"/></font></fonts>"
                           "<cellXfs count=\"1\"><xf fontId=\"0\"/></cellXfs></styleSheet>",
                       strings,
                       "<worksheet xmlns=\"" + kX + "\"><sheetData>" + sheetData + "</sheetData>" +
                           tail + "</worksheet>");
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
