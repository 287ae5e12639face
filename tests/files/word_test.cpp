// Word documents: which parts and texts are converted, where the fonts go, and how the
// package is written back.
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

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kDecl = "xmlns:w=\"" + kW + "\"";

std::string doc(const std::string& body) {
  return "<w:document " + kDecl + "><w:body>" + body + "</w:body></w:document>";
}

std::string k(const std::string& s) { return *convertTextUtf8(s, "knu"); }

const std::string kFonts =
    "w:ascii=\"KarenKBC Unicode\" w:hAnsi=\"KarenKBC Unicode\" w:eastAsia=\"KarenKBC Unicode\" "
    "w:cs=\"KarenKBC Unicode\"";

TEST(WordPart, ConvertsTextsAndPlacesRunFonts) {
  struct Case {
    const char* what;
    std::string body, expected;
  };
  const Case cases[] = {
      {"run without properties", "<w:p><w:r><w:t>ab</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:rFonts " + kFonts + " /></w:rPr><w:t xml:space=\"preserve\">" +
           k("ab") + "</w:t></w:r></w:p>"},
      {"style but no fonts",
       "<w:p><w:r><w:rPr><w:rStyle w:val=\"S\"/></w:rPr><w:t>c</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:rFonts " + kFonts +
           " /><w:rStyle w:val=\"S\" /></w:rPr>"
           "<w:t xml:space=\"preserve\">" +
           k("c") + "</w:t></w:r></w:p>"},
      {"existing fonts keep their hint",
       "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"A\" w:hint=\"eastAsia\" w:cs=\"B\"/></w:rPr>"
       "<w:t xml:space=\"default\">d</w:t></w:r></w:p>",
       "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"KarenKBC Unicode\" w:hint=\"eastAsia\" "
       "w:cs=\"KarenKBC Unicode\" w:hAnsi=\"KarenKBC Unicode\" w:eastAsia=\"KarenKBC Unicode\" />"
       "</w:rPr><w:t xml:space=\"preserve\">" +
           k("d") + "</w:t></w:r></w:p>"},
      {"deleted text and field codes stay",
       "<w:p><w:r><w:delText>ab</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>",
       "<w:p><w:r><w:delText>ab</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(convertWordPart(doc(c.body), "knu")), canonical(doc(c.expected))) << c.what;
  }
}

TEST(WordPart, OtherPrefixesAndDefaultNamespaceStayNamespaceCorrect) {
  std::string other =
      "<x:document xmlns:x=\"" + kW + "\"><x:p><x:r><x:t>a</x:t></x:r></x:p></x:document>";
  std::string out = convertWordPart(other, "knu");
  EXPECT_NE(out.find("<x:rPr><x:rFonts x:ascii="), std::string::npos) << out;

  std::string deflt = "<document xmlns=\"" + kW + "\"><p><r><t>a</t></r></p></document>";
  out = convertWordPart(deflt, "knu");
  // Unprefixed attributes have no namespace, so the font attributes need a declared prefix.
  EXPECT_NE(out.find("<rPr><rFonts xmlns:w=\"" + kW + "\" w:ascii="), std::string::npos) << out;
}

// Runs whose tags read alike byte for byte are rewritten alike only while the same declarations
// are in scope: here the second paragraph binds w elsewhere, so the attribute added to the same
// font and text tags must take the prefix still bound to the vocabulary.
TEST(WordPart, TagsThatReadAlikeAreRewrittenForTheScopeTheyStandIn) {
  const std::string run = "<v:r><v:rPr><v:rFonts v:ascii=\"X\"/></v:rPr><v:t>a</v:t></v:r>";
  std::string body = "<v:document xmlns:v=\"" + kW + "\" " + kDecl + "><v:body><v:p>" + run +
                     "</v:p><v:p xmlns:w=\"urn:other\">" + run + "</v:p><v:p>" + run +
                     "</v:p></v:body></v:document>";
  std::string out = convertWordPart(body, "knu");
  const std::string wFonts = "w:eastAsia=\"KarenKBC Unicode\"";
  const std::string vFonts = "v:eastAsia=\"KarenKBC Unicode\"";
  std::size_t second = out.find("urn:other");
  std::size_t third = out.find("<v:p>", second);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(out.find(wFonts), second) << out;
  EXPECT_NE(out.find(vFonts, second), std::string::npos) << out;
  EXPECT_LT(out.find(vFonts, second), third) << out;
  EXPECT_EQ(out.find(wFonts, second), out.find(wFonts, third)) << out;
  EXPECT_NE(out.find(wFonts, third), std::string::npos) << out;
}

TEST(WordPart, TextBoxParagraphsConvertOnceWithTheirOwnTexts) {
  // With karenkbc an "=" pair only joins inside one paragraph: the outer paragraph's "=" and the
  // text box's "=" must stay apart, and each text converts exactly once.
  std::string body =
      "<w:p><w:r><w:t>=</w:t></w:r><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>=a</w:t></w:r>"
      "</w:p></w:txbxContent></w:pict></w:r><w:r><w:t>b</w:t></w:r></w:p>";
  std::string out = convertWordPart(doc(body), "karenkbc");
  auto segs = [](std::vector<std::u32string> s) { return convertKarenKbcSegments(s); };
  auto outer = segs({U"=", U"b"});
  auto inner = segs({U"=a"});
  EXPECT_EQ(test::textsOf(out, "t"),
            (std::vector<std::string>{toUtf8(outer[0]), toUtf8(inner[0]), toUtf8(outer[1])}));
}

TEST(WordPart, KarenKbcPairsJoinAcrossRuns) {
  std::string body = "<w:p><w:r><w:t>a=</w:t></w:r><w:r><w:t>=</w:t></w:r></w:p>";
  std::string out = convertWordPart(doc(body), "karenkbc");
  auto tree = test::readTree(out);
  ASSERT_TRUE(tree);
  auto ts = tree->all("t");
  ASSERT_EQ(ts.size(), 2u);
  std::string first = ts[0]->text();
  EXPECT_EQ(first.substr(first.size() - 3), "\u201C");
  EXPECT_EQ(ts[1]->text(), "");
  EXPECT_EQ(ts[1]->attr("xml:space"), "preserve");
}

// Converted text is complex-script text, laid out with szCs, bCs and iCs: a converted run says in
// them what its legacy text showed through sz, b and i, from the run itself, its character style,
// its paragraph's style (along basedOn) and the defaults.
TEST(WordPart, ComplexScriptTwinsCarryTheLegacySizeBoldAndItalic) {
  const std::string styles =
      "<w:styles " + kDecl +
      "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr>"
      "</w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:basedOn w:val=\"H1\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Both\"><w:rPr><w:b/><w:bCs/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:rPr><w:sz w:val=\"40\"/></w:rPr>"
      "</w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Em\"><w:rPr><w:i/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:basedOn w:val=\"Loop2\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Loop2\"><w:basedOn w:val=\"Loop\"/>"
      "<w:rPr><w:i/></w:rPr></w:style></w:styles>";
  const std::string f = "<w:rFonts " + kFonts + "/>";
  auto para = [](const std::string& style, const std::string& run, const std::string& t) {
    std::string pPr = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    return "<w:p>" + pPr + "<w:r>" + run + t + "</w:r></w:p>";
  };
  const std::string before = "<w:t>ab</w:t>",
                    after = "<w:t xml:space=\"preserve\">" + k("ab") + "</w:t>";
  struct Case {
    const char* what;
    std::string style, props, expected;  // the run's properties before and after
  };
  const Case cases[] = {
      {"set on the run", "", "<w:rPr><w:b/><w:i/><w:sz w:val=\"32\"/></w:rPr>",
       "<w:rPr>" + f + "<w:b/><w:bCs/><w:i/><w:iCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>" +
           "</w:rPr>"},
      {"through the paragraph style", "H1", "",
       "<w:rPr>" + f + "<w:bCs/><w:szCs w:val=\"32\"/></w:rPr>"},
      {"along basedOn", "H2", "<w:rPr/>", "<w:rPr>" + f + "<w:bCs/><w:szCs w:val=\"32\"/></w:rPr>"},
      {"through the character style", "", "<w:rPr><w:rStyle w:val=\"Em\"/></w:rPr>",
       "<w:rPr>" + f + "<w:rStyle w:val=\"Em\"/><w:iCs/></w:rPr>"},
      {"defaults and twins that agree: nothing", "Both", "<w:rPr><w:u w:val=\"single\"/></w:rPr>",
       "<w:rPr>" + f + "<w:u w:val=\"single\"/></w:rPr>"},
      {"bold turned off on the run", "Both", "<w:rPr><w:b w:val=\"0\"/></w:rPr>",
       "<w:rPr>" + f + "<w:b w:val=\"0\"/><w:bCs w:val=\"0\"/></w:rPr>"},
      {"a character style's bold flips the paragraph's", "H1",
       "<w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr>",
       "<w:rPr>" + f + "<w:rStyle w:val=\"Strong\"/><w:szCs w:val=\"32\"/></w:rPr>"},
      {"the run's own twin that disagrees is replaced", "Big",
       "<w:rPr><w:b/><w:bCs w:val=\"false\"/><w:szCs w:val=\"20\"/></w:rPr>",
       "<w:rPr>" + f + "<w:b/><w:bCs/><w:szCs w:val=\"40\"/></w:rPr>"},
      {"in schema order, before later and foreign elements", "",
       "<w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/><w:lang w:val=\"en\"/>"
       "<w14:glow xmlns:w14=\"urn:x\"/><w:rPrChange w:id=\"1\"><w:rPr/></w:rPrChange></w:rPr>",
       "<w:rPr>" + f +
           "<w:b/><w:bCs/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"
           "<w:lang w:val=\"en\"/><w14:glow xmlns:w14=\"urn:x\"/><w:rPrChange w:id=\"1\"><w:rPr/>"
           "</w:rPrChange></w:rPr>"},
      {"a basedOn loop ends", "Loop", "", "<w:rPr>" + f + "<w:iCs/></w:rPr>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(convertWordPart(doc(para(c.style, c.props, before)), "knu", styles)),
              canonical(doc(para(c.style, c.expected, after))))
        << c.what;
  }
  // A run without converted text keeps its properties as they were.
  std::string tab = doc("<w:p><w:r><w:rPr><w:b/></w:rPr><w:tab/></w:r></w:p>");
  EXPECT_EQ(canonical(convertWordPart(tab, "knu", styles)), canonical(tab));
}

// Long chains and loops of basedOn are each folded once: thousands of styles take no longer than
// reading them.
TEST(WordPart, StyleChainsOfAnyLengthAndLoopsEnd) {
  constexpr int kStyles = 3000;
  std::string chain = "<w:styles " + kDecl + ">", loop = chain;
  for (int i = 0; i < kStyles; ++i) {
    std::string style = "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) +
                        "\"><w:basedOn w:val=\"S";
    chain += style + std::to_string(i + 1) + "\"/></w:style>";
    loop += style + std::to_string((i + 1) % kStyles) + "\"/><w:rPr>" + (i == 1 ? "<w:i/>" : "") +
            "</w:rPr></w:style>";
  }
  chain += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(kStyles) +
           "\"><w:rPr><w:b/></w:rPr></w:style></w:styles>";
  loop += "</w:styles>";
  std::string body =
      doc("<w:p><w:pPr><w:pStyle w:val=\"S0\"/></w:pPr><w:r><w:t>ab</w:t></w:r></w:p>");
  // In a loop a style sees what its neighbour along the loop sets.
  EXPECT_NE(convertWordPart(body, "knu", loop).find("<w:iCs/>"), std::string::npos);
  EXPECT_NE(convertWordPart(body, "knu", chain).find("<w:rFonts"), std::string::npos);
}

TEST(WordPackage, TwinsComeFromTheStylesPartTheDocumentNames) {
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"looks.part\"/></Relationships>";
  const std::string styles = "<w:styles " + kDecl +
                             "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"N\">"
                             "<w:rPr><w:sz w:val=\"36\"/></w:rPr></w:style></w:styles>";
  for (const std::string& stylesPart : {styles, std::string("<w:styles")}) {
    auto r = convertFile(
        test::bytes(buildZip({{"word/document.xml", doc("<w:p><w:r><w:t>ab</w:t></w:r></w:p>")},
                              {"word/_rels/document.xml.rels", rels},
                              {"word/looks.part", stylesPart}})),
        "a.docx", "knu", [](int) {});
    ASSERT_TRUE(r.file) << r.error;
    auto out = test::readBack(r.file->bytes);
    // Styles that cannot be read leave the runs as they say themselves, and are kept as they are.
    bool readable = stylesPart == styles;
    EXPECT_EQ(test::find(out, "word/document.xml")->content.find("szCs") != std::string::npos,
              readable);
    EXPECT_EQ(test::find(out, "word/looks.part")->content, stylesPart);
  }
}

TEST(WordPackage, ConvertsSelectedPartsAndWritesEveryEntryStored) {
  std::string text = doc("<w:p><w:r><w:t>ab</w:t></w:r></w:p>");
  std::vector<test::FixtureEntry> entries = {
      {"[Content_Types].xml", "<Types/>"},
      {"word/document.xml", text},
      {"word/header.xml", text},
      {"word/header2.xml", "<w:hdr " + kDecl + "/>"},
      {"word/Header1.xml", text},
      {"word/comments.xml", text},
      {"word/glossary/document.xml", text},
      {"word/styles.xml", "<w:styles " + kDecl + "/>", false, "kept comment"},
  };
  std::string zip = buildZip(entries, "archive note");
  auto outcome = convertFile(test::bytes(zip), "doc.docx", "knu", [](int) {});
  ASSERT_TRUE(outcome.file) << outcome.error;
  EXPECT_EQ(outcome.file->mediaType,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  std::string comment;
  auto out = test::readBack(outcome.file->bytes, &comment);
  EXPECT_EQ(comment, "archive note");
  std::vector<std::string> expectedNames;
  for (const auto& e : entries) expectedNames.push_back(e.name);
  expectedNames.push_back("word/");
  EXPECT_EQ(test::names(out), expectedNames);
  for (const auto& e : out) EXPECT_EQ(e.entry.method, 0) << e.entry.name;
  for (const char* converted : {"word/document.xml", "word/header.xml"}) {
    EXPECT_NE(test::find(out, converted)->content.find(k("ab")), std::string::npos) << converted;
  }
  // Selected but holding nothing to convert: written stored, its markup as it was.
  EXPECT_EQ(test::find(out, "word/header2.xml")->content, entries[3].content);
  for (std::size_t i : {0, 4, 5, 6, 7}) {
    const auto* e = test::find(out, entries[i].name);
    EXPECT_EQ(e->content, entries[i].content) << entries[i].name;
    EXPECT_EQ(e->entry.dosDate, entries[i].dosDate);
    EXPECT_EQ(e->entry.dosTime, entries[i].dosTime);
    EXPECT_EQ(e->entry.comment, entries[i].comment);
  }
  EXPECT_TRUE(test::find(out, "word/")->entry.isFolder());
}

TEST(WordPackage, FolderEntryNotAddedTwiceAndMainPartRequired) {
  std::string text = doc("");
  auto withFolder = convertFile(test::bytes(buildZip({{"word/", ""}, {"word/document.xml", text}})),
                                "a.docx", "knu", [](int) {});
  ASSERT_TRUE(withFolder.file) << withFolder.error;
  EXPECT_EQ(test::names(test::readBack(withFolder.file->bytes)),
            (std::vector<std::string>{"word/", "word/document.xml"}));

  for (auto entries : {std::vector<test::FixtureEntry>{{"word/main.xml", text}},
                       std::vector<test::FixtureEntry>{{"word/document.xml/", ""}}}) {
    auto r = convertFile(test::bytes(buildZip(entries)), "a.docx", "knu", [](int) {});
    EXPECT_EQ(r.error, "This is not a valid Word document.");
  }
  auto broken = convertFile(test::bytes(buildZip({{"word/document.xml", "<w:document>"}})),
                            "a.docx", "knu", [](int) {});
  EXPECT_EQ(broken.error, "The Word document contains invalid XML.");
  EXPECT_FALSE(broken.file);
}

}  // namespace
}  // namespace qarvo
