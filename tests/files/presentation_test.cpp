// PowerPoint presentations: groups of runs, font placement in run properties, and parts stored
// back only when they change.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/utf.h"
#include "files/formats/formats.h"
#include "package_reader.h"
#include "part_conversion.h"
#include "zip_builder.h"

namespace qarvo {
namespace {

using test::buildZip;
using test::canonical;

const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string kDecl = "xmlns:a=\"" + kA + "\"";

std::string sld(const std::string& body) {
  return "<p:sld xmlns:p=\"urn:p\" " + kDecl + ">" + body + "</p:sld>";
}
std::string k(const std::string& s) { return *convertTextUtf8(s, "knu"); }
const std::string kF = "typeface=\"KarenKBC Unicode\"";
const std::string kFonts = "<a:latin " + kF + " /><a:ea " + kF + " /><a:cs " + kF + " />";

TEST(PresentationPackage, SelectsEveryXmlPartUnderPpt) {
  const std::pair<const char*, bool> cases[] = {
      {"ppt/slides/slide1.xml", true},  {"ppt/.xml", true},
      {"ppt/diagrams/data1.xml", true}, {"ppt/slides/_rels/slide1.xml.rels", false},
      {"PPT/slides/slide1.xml", false}, {"docProps/app.xml", false},
      {"ppt/a\nb.xml", false},          {"ppt/a\u2028b.xml", false},
      {"ppt/a\u2029b.xml", false},
  };
  for (const auto& [name, selected] : cases)
    EXPECT_EQ(isSelectedPresentationPart(name), selected) << name;
}

TEST(PresentationPart, PlacesFontsByRunPropertyOrder) {
  struct Case {
    const char* what;
    std::string para, expected;
  };
  const Case cases[] = {
      {"no properties", "<a:p><a:r><a:t>ab</a:t></a:r></a:p>",
       "<a:p><a:r><a:rPr>" + kFonts + "</a:rPr><a:t xml:space=\"preserve\">" + k("ab") +
           "</a:t></a:r></a:p>"},
      {"fill and hyperlink",
       "<a:p><a:r><a:rPr lang=\"en\" "
       "b=\"1\"><a:solidFill/><a:hlinkClick/></a:rPr><a:t>c</a:t></a:r></a:p>",
       "<a:p><a:r><a:rPr lang=\"en\" b=\"1\"><a:solidFill />" + kFonts +
           "<a:hlinkClick /></a:rPr><a:t xml:space=\"preserve\">" + k("c") + "</a:t></a:r></a:p>"},
      {"only cs",
       "<a:p><a:r><a:rPr><a:cs typeface=\"X\" panose=\"1\"/></a:rPr><a:t>d</a:t></a:r></a:p>",
       "<a:p><a:r><a:rPr><a:latin " + kF + " /><a:ea " + kF +
           " /><a:cs typeface=\"KarenKBC Unicode\" panose=\"1\" />"
           "</a:rPr><a:t xml:space=\"preserve\">" +
           k("d") + "</a:t></a:r></a:p>"},
      {"end properties untouched",
       "<a:p><a:fld><a:t>e</a:t></a:fld><a:endParaRPr lang=\"en\"/></a:p>",
       "<a:p><a:fld><a:rPr>" + kFonts + "</a:rPr><a:t xml:space=\"preserve\">" + k("e") +
           "</a:t></a:fld><a:endParaRPr lang=\"en\" /></a:p>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(convertPresentationPart(sld(c.para), "knu")), canonical(sld(c.expected)))
        << c.what;
  }
}

std::vector<std::string> texts(const std::string& xml) { return test::textsOf(xml, "t"); }

TEST(PresentationPart, GroupsJoinRunsAndFieldsButBreakAtOtherChildren) {
  auto kbc = [](std::vector<std::u32string> s) {
    std::vector<std::string> out;
    for (auto& c : convertKarenKbcSegments(s)) out.push_back(toUtf8(c));
    return out;
  };
  std::string joined =
      "<a:p><a:r><a:t>a=</a:t></a:r><a:fld type=\"slidenum\"><a:t>1</a:t></a:fld>"
      "<a:r><a:t>=b</a:t></a:r></a:p>";
  EXPECT_EQ(texts(convertPresentationPart(sld(joined), "karenkbc")), kbc({U"a=", U"1", U"=b"}));
  std::string pair = "<a:p><a:r><a:t>a=</a:t></a:r><a:r><a:t>=b</a:t></a:r></a:p>";
  auto pairOut = texts(convertPresentationPart(sld(pair), "karenkbc"));
  EXPECT_EQ(pairOut[0].substr(pairOut[0].size() - 3), "\u201C");
  EXPECT_EQ(pairOut[1], kbc({U"b"})[0]);
  std::string broken = "<a:p><a:r><a:t>a=</a:t></a:r><a:br/><a:r><a:t>=b</a:t></a:r></a:p>";
  auto brokenOut = texts(convertPresentationPart(sld(broken), "karenkbc"));
  EXPECT_EQ(brokenOut, (std::vector<std::string>{kbc({U"a="})[0], kbc({U"=b"})[0]}));
}

TEST(PresentationPart, PartWithoutGroupsComesBackAsItWas) {
  std::string text = "<?xml version=\"1.0\"?>\n" + sld("<a:p>  <a:endParaRPr/></a:p>");
  EXPECT_EQ(convertPresentationPart(text, "knu"), text);
}

TEST(PresentationPackage, StoresBackOnlyChangedPartsAndAddsTheirFolders) {
  std::vector<test::FixtureEntry> entries = {
      {"ppt/presentation.xml", "<p:presentation xmlns:p=\"urn:p\"/>"},
      {"ppt/theme/theme1.xml", "<a:theme " + kDecl + "><a:themeElements/></a:theme>", true,
       "theme"},
      {"ppt/slides/slide1.xml", sld("<a:p><a:r><a:t>ab</a:t></a:r></a:p>")},
      {"ppt/charts/chart1.xml",
       "<c:chart xmlns:c=\"urn:c\" " + kDecl +
           "><c:title><c:rich><a:p><a:r><a:t>ti</a:t></a:r></a:p></c:rich></c:title></c:chart>"},
      {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
  };
  auto outcome = convertFile(test::bytes(buildZip(entries)), "deck.pptx", "knu", [](int) {});
  ASSERT_TRUE(outcome.file) << outcome.error;
  auto out = test::readBack(outcome.file->bytes);
  EXPECT_EQ(test::names(out),
            (std::vector<std::string>{"ppt/presentation.xml", "ppt/theme/theme1.xml",
                                      "ppt/slides/slide1.xml", "ppt/charts/chart1.xml",
                                      "ppt/slides/_rels/slide1.xml.rels", "ppt/", "ppt/slides/",
                                      "ppt/charts/"}));
  for (std::size_t i : {0, 1, 4}) {
    const auto* e = test::find(out, entries[i].name);
    EXPECT_EQ(e->content, entries[i].content);
    EXPECT_EQ(e->entry.dosDate, entries[i].dosDate);
    EXPECT_EQ(e->entry.comment, entries[i].comment);
    EXPECT_EQ(e->entry.method, 0);
  }
  EXPECT_EQ(texts(test::find(out, "ppt/slides/slide1.xml")->content),
            std::vector<std::string>{k("ab")});
  EXPECT_EQ(texts(test::find(out, "ppt/charts/chart1.xml")->content),
            std::vector<std::string>{k("ti")});

  auto missing = convertFile(test::bytes(buildZip({entries[2]})), "deck.pptx", "knu", [](int) {});
  EXPECT_EQ(missing.error, "This is not a valid PowerPoint presentation.");
  auto invalid = convertFile(test::bytes(buildZip({entries[0], {"ppt/x.xml", "<a:b>"}})),
                             "deck.pptx", "knu", [](int) {});
  EXPECT_EQ(invalid.error, "The PowerPoint presentation contains invalid XML.");
}

}  // namespace
}  // namespace qarvo
