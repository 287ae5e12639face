// What the XML reader refuses and takes, in one table across the three formats: our own rules
// (no entity declarations or references beyond XML's own, UTF-8 only) with each format's
// message, a few rows of the parser's conformance as a smoke check, and where a refusal keeps
// the parser's position for developers.
#include <expat.h>
#include <gtest/gtest.h>

#include "files/file_error.h"
#include "files/formats/formats.h"
#include "part_conversion.h"
#include "part_fixtures.h"
#include "xml_tree.h"

namespace qarvo {
namespace {

using test::book;
using test::convertBook;
using test::kOneCell;
using test::slidePart;
using test::sst;
using test::wordPart;

// One part of each format, with `prolog` before its root, `attrs` on the root, `inner` as the
// text of its one run or cell and `after` behind the root.
struct Shape {
  std::string prolog, attrs, inner, after;
};

std::string word(const Shape& s) { return s.prolog + wordPart(s.inner, s.attrs) + s.after; }
std::string slide(const Shape& s) { return s.prolog + slidePart(s.inner, s.attrs) + s.after; }
// The workbook reads the shape once as its shared strings and once as its sheet.
std::vector<std::vector<test::FixtureEntry>> books(const Shape& s) {
  std::string strings = sst("<si><t>" + s.inner + "</t></si>");
  strings.insert(4, s.attrs);
  auto inStrings = book(kOneCell, s.prolog + strings + s.after);
  auto inSheet =
      book("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + s.inner + "</t></is></c></row>",
           sst(""));
  std::string& sheet = inSheet[5].content;
  sheet.insert(10, s.attrs);  // after "<worksheet"
  sheet = s.prolog + sheet + s.after;
  return {inStrings, inSheet};
}

std::string declaring(const char* encoding) {
  return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
}

struct Refused {
  const char* what;
  Shape shape;
  bool byOurRules;  // refused by our rules rather than as malformed XML
};

const Refused kRefused[] = {
    // Entities: none declared, none referred to beyond XML's own.
    {"unknown entity in text", {"", "", "&foo;", ""}, false},
    {"unknown entity in an attribute", {"", " q=\"&nbsp;\"", "ab", ""}, false},
    {"declared general entity", {"<!DOCTYPE d [<!ENTITY e \"x\">]>", "", "&e;", ""}, true},
    {"declaration nobody uses", {"<!DOCTYPE d [<!ENTITY e \"&#38; ] >\">]>", "", "ab", ""}, true},
    {"parameter entity", {"<!DOCTYPE d [<!ENTITY % p \"x\">]>", "", "ab", ""}, true},
    {"entity of an external subset", {"<!DOCTYPE d SYSTEM \"d.dtd\">", "", "&e;", ""}, true},
    {"unknown entity after a comment", {"<!-- & -->", "", "&bad;", ""}, false},
    // Encodings: parts are read as UTF-8 and written back with their declaration.
    {"declared UTF-7", {declaring("UTF-7"), "", "ab", ""}, true},
    // ASCII bytes read the same under any ASCII-compatible label; beyond ASCII they disagree.
    {"declared ISO-8859-1 over bytes beyond ASCII",
     {declaring("ISO-8859-1"), "", "a\xC3\xA9", ""},
     true},
    {"declared UTF-16", {declaring("UTF-16"), "", "ab", ""}, true},
    {"declared unknown encoding", {declaring("x"), "", "ab", ""}, true},
    // The parser's own conformance, a few rows of each kind.
    {"raw U+0001", {"", "", "a\x01", ""}, false},
    {"raw U+FFFE", {"", "", "\xEF\xBF\xBE", ""}, false},
    {"reference to U+0001", {"", "", "&#1;", ""}, false},
    {"reference to a surrogate", {"", "", "&#xD800;", ""}, false},
    {"bare ampersand", {"", "", "a & b", ""}, false},
    {"raw ]]> in content", {"", "", "a]]>b", ""}, false},
    {"raw < in an attribute", {"", " q=\"<\"", "ab", ""}, false},
    {"duplicate attribute", {"", " q=\"1\" q=\"2\"", "ab", ""}, false},
    {"undeclared prefix", {"", " u:q=\"1\"", "ab", ""}, false},
    {"prefix bound to nothing", {"", " xmlns:e=\"\"", "ab", ""}, false},
    {"two roots", {"", "", "ab", "<x/>"}, false},
    {"declaration not at the start", {" <?xml version=\"1.0\"?>", "", "ab", ""}, false},
};

TEST(XmlRefusals, EachFormatRefusesWithItsMessage) {
  for (const Refused& row : kRefused) {
    auto expectRefused = [&](const FileResult<std::string>& converted, const char* message) {
      if (converted) {
        ADD_FAILURE() << "accepted: " << row.what;
        return;
      }
      const FileError& e = converted.failure();
      EXPECT_EQ(e.message, message) << row.what;
      EXPECT_EQ(e.xml.byOurRules, row.byOurRules) << row.what;
      EXPECT_EQ(e.xml.code == XML_ERROR_ABORTED, row.byOurRules) << row.what;
    };
    expectRefused(wordPartResult(word(row.shape), "knu"),
                  "The Word document contains invalid XML.");
    expectRefused(presentationPartResult(slide(row.shape), "knu"),
                  "The PowerPoint presentation contains invalid XML.");
    for (const auto& entries : books(row.shape)) {
      auto outcome = convertBook(entries);
      EXPECT_EQ(outcome.error, "The Excel workbook contains invalid XML.") << row.what;
      EXPECT_FALSE(outcome.file) << row.what;
    }
  }
}

// Bytes of UTF-16 without a byte order mark are well-formed UTF-8 (ASCII and NULs), and the
// parser takes a NUL in the first two bytes for UTF-16 whatever it is told: read so, the names
// and text it hands on would not be the bytes written back.
TEST(XmlRefusals, APartInUtf16WithoutAByteOrderMarkIsRefused) {
  auto widened = [](const std::string& ascii, bool littleEndian) {
    std::string wide;
    for (char c : ascii) wide += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return wide;
  };
  const Shape plain{"", "", "ab", ""};
  for (bool littleEndian : {true, false}) {
    auto converted = wordPartResult(widened(word(plain), littleEndian), "knu");
    ASSERT_FALSE(converted) << littleEndian;
    EXPECT_EQ(converted.failure().message, "The Word document contains invalid XML.");
    EXPECT_EQ(converted.failure().xml.code, XML_ERROR_INVALID_TOKEN);
    EXPECT_FALSE(presentationPartResult(widened(slide(plain), littleEndian), "knu"));
  }
}

TEST(XmlRefusals, WhatXmlAllowsIsTakenByEachFormat) {
  const Shape taken[] = {
      {declaring("UTF-8") + "\r\n", "", "ab", ""},
      {declaring("utf-8"), "", "ab", ""},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", "", "ab", ""},
      {"<?xml-stylesheet href=\"a\"?>", "", "ab", ""},
      {"", " q=\"&lt;&gt;&quot;&apos;\" xml:lang=\"en\"", "&amp;foo;&#65;&#x10FFFF;", ""},
      {"", " xmlns:x=\"urn:x\" x:q=\"1\" q=\"1\"", "ab", ""},
      // '&' is plain text in comments, sections, instructions and the document type.
      {"<!DOCTYPE d [<!-- &c; ] > --><?pi &z; ]>?>]>", "",
       "<!-- & --><![CDATA[&x;]]><?pi &y;?>&amp;", "<!-- & -->"},
  };
  for (const Shape& s : taken) {
    std::string out;
    EXPECT_NO_THROW(out = convertWordPart(word(s), "knu")) << word(s);
    EXPECT_TRUE(test::wellFormed(out)) << out;
    EXPECT_NO_THROW(out = convertPresentationPart(slide(s), "knu")) << slide(s);
    EXPECT_TRUE(test::wellFormed(out)) << out;
    for (const auto& entries : books(s)) {
      auto outcome = convertBook(entries);
      EXPECT_TRUE(outcome.file) << outcome.error << " " << s.prolog << s.inner;
    }
  }
}

TEST(XmlRefusals, KeepWhereTheParserStopped) {
  const std::string part = "<w:document xmlns:w=\"" + test::kW + "\">\n<w:body>\n  <w:p a=\"<\"/>";
  auto converted = wordPartResult(part, "knu");
  ASSERT_FALSE(converted.ok()) << "accepted";
  const FileError& e = converted.failure();
  EXPECT_EQ(e.message, "The Word document contains invalid XML.");
  EXPECT_EQ(e.xml.code, XML_ERROR_INVALID_TOKEN);
  EXPECT_FALSE(e.xml.description.empty());
  EXPECT_EQ(e.xml.line, 3u);
  EXPECT_EQ(e.xml.column, 10u);
  EXPECT_EQ(e.xml.byteOffset, part.rfind('<'));
}

}  // namespace
}  // namespace qarvo
