// The Office packages the C++ tests and benchmarks build by hand: the namespaces, relationships
// and the frame of a one-sheet workbook, so that each fixture writes only what it is about.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip_builder.h"

namespace qarvo::test {

inline const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline const std::string kX = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";
inline const std::string kTypes = "http://schemas.openxmlformats.org/package/2006/content-types";

// One relationship of an officeDocument `type` ("worksheet", "styles"...); `extra` is written
// into the element after its target.
inline std::string relationship(std::string_view id, std::string_view type, std::string_view target,
                                std::string_view extra = "") {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kR + "/" + std::string(type) +
         "\" Target=\"" + std::string(target) + "\"" + std::string(extra) + "/>";
}

inline std::string relationships(std::string_view body) {
  return "<Relationships xmlns=\"" + kPkg + "\">" + std::string(body) + "</Relationships>";
}

inline FixtureEntry entry(std::string name, std::string content) {
  FixtureEntry e;
  e.name = std::move(name);
  e.content = std::move(content);
  return e;
}

// A workbook of one sheet "S": the package's relationship to it, the workbook and its
// relationships, then the style sheet (left out with its relationship when there is none), the
// shared strings and the sheet, each given whole. `workbookTail` follows the workbook's sheets
// and `workbookRels` its relationships.
inline std::vector<FixtureEntry> workbookFrame(std::optional<std::string> styles,
                                               std::string strings, std::string sheet,
                                               const std::string& workbookTail = "",
                                               const std::string& workbookRels = "") {
  const auto rel = [](const char* id, const char* type, const char* target) {
    return relationship(id, type, target);
  };
  std::vector<FixtureEntry> out = {
      entry("_rels/.rels", relationships(rel("rId1", "officeDocument", "xl/workbook.xml"))),
      entry("xl/workbook.xml", "<workbook xmlns=\"" + kX + "\" xmlns:r=\"" + kR +
                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "</sheets>" +
                                   workbookTail + "</workbook>"),
      entry("xl/_rels/workbook.xml.rels",
            relationships(rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                          rel("rId2", "sharedStrings", "sharedStrings.xml") +
                          (styles ? rel("rId3", "styles", "styles.xml") : "") + workbookRels)),
  };
  if (styles) out.push_back(entry("xl/styles.xml", std::move(*styles)));
  out.push_back(entry("xl/sharedStrings.xml", std::move(strings)));
  out.push_back(entry("xl/worksheets/sheet1.xml", std::move(sheet)));
  return out;
}

}  // namespace qarvo::test
