// Writes the seed corpus of every fuzz target into <folder>/<target>/: tiny documents, texts,
// patterns and requests made here; with a second folder, also the inputs too slow to fuzz that
// only the coverage run replays. Usage: fuzz_make_seeds <folder> [<folder>]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/tables/tables.h"
#include "fuzz_input.h"
#include "sample_packages.h"
#include "xml_part_slots.h"
#include "zip_builder.h"

namespace {

using namespace qarvo::fuzz;
namespace fs = std::filesystem;

const std::string kSep(1, kFieldSeparator);

std::string joined(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? kSep : "") + fields[i];
  return out;
}

std::string asString(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Typed text of the legacy fonts: ASCII that the maps rewrite, Zawgyi and Unicode Myanmar, the
// KarenKBC quote pairs, and text across which the reordering rules look.
const char* const kTexts[] = {
    "u&Ekm;f",
    "=a= ++b++ ==",
    "\xE1\x80\x80\xE1\x80\xBC\xE1\x80\xAC\xE1\x80\xB8",
    "\xE1\x80\xB1\xE1\x80\x80\xE1\x80\xAC\xE1\x80\xBA",
    "\xE1\x81\x82\xE1\x80\x95\xE1\x80\xAD\xE1\x80\xAF",
    "jynf;nif; trsKd;om;",
    ("0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz "
     "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"),
    "\r\n\t line\xE2\x80\xA8two",
};

// Patterns in the rule language with replacements and a text each.
const char* const kRules[][3] = {
    {"a", "b", "banana"},
    {"(a)(n)", "$2$1", "banana"},
    {"(?<x>an)+", "[$<x>]", "banana"},
    {"\\u1031([\\u1000-\\u1021])", "$1\\u1031", "\xE1\x80\xB1\xE1\x80\x80"},
    {"(?<!a)n(?=a)", "N", "banana"},
    {"(?!b)[^n]{1,2}", "_", "banana"},
    {"^b|a$", "", "banana"},
    {"(.)\\1", "<$1>", "aabbcc"},
    {"[\\d\\s\\w.]*?x", "y", "a1 x"},
    {"(a|b|)+c", "C", "ababc"},
    {"\\(\\)\\[\\]\\{\\}\\\\\\.\\*\\+\\?\\|\\^\\$", "ok", "()[]{}\\.*+?|^$"},
    // Lookbehinds of every shape the reader measures, and ones it refuses for want of one length.
    {"(?<!^(a|b)(?=c)[cd][cd](?<!d)$)e", "E", "acde bcde"},
    {"(?<!(?<x>an)(an)|xyzw)a", "A", "banana"},
    {"(?<!(a)\\1)q", "Q", "aaq"},
    {"(?<!a?)b", "B", "aab"},
    {"(?<!ab|c)d", "D", "abd"},
    {"?a", "b", "a"},
    // A rule's first character one of three: the scan compares three at once.
    {"[aeu]", "_", "banana bun and a longer line of text to scan"},
};

// A text of real length: every typed text many times over, lines apart.
std::string longText(std::size_t length) {
  std::string out;
  for (std::size_t i = 0; out.size() < length; ++i) {
    out += kTexts[i % std::size(kTexts)];
    out += i % 3 ? " " : "\n";
  }
  return out;
}

std::vector<std::string> converterSeeds() {
  std::vector<std::string> out;
  for (const char* t : kTexts) out.push_back("\x01" + std::string(t));
  out.push_back("\x02" + longText(3000));
  out.push_back("\x07" + longText(4000));
  // The same texts as 32-bit code points, and values outside Unicode.
  std::string points = "\x80";
  for (char32_t c : {0x1000u, 0x103Cu, 0x1031u, 0x3Du, 0xD800u, 0x110000u, 0xFFFFFFFFu}) {
    for (int k = 0; k < 4; ++k) points.push_back(char((c >> (8 * k)) & 0xFF));
  }
  out.push_back(points);
  return out;
}

std::vector<std::string> ruleSeeds() {
  std::vector<std::string> out;
  for (const auto& r : kRules) out.push_back(joined({r[0], r[1], r[2]}));
  // Two rows that may merge into one pass, and two that may not, over long texts.
  out.push_back(joined({"a", "b", longText(3000), "b", "c"}));
  out.push_back(joined({"[\\u1000-\\u1021]", "x", longText(6000), "x(?=\\u103A)", "y"}));
  out.push_back(joined({"\\u1031", "", longText(2000), "(.)\\1+", "$1"}));
  return out;
}

// Every shipped table file; maps whose keys spread past the slot table's reach (a key beyond the
// Basic Multilingual Plane), keys given twice or not one character; and one broken file for each
// row the reader refuses.
std::vector<std::string> tableSeeds() {
  std::vector<std::string> out;
  for (const auto& table : qarvo::embeddedTables()) out.emplace_back(table.text);
  out.push_back(
      "# wide\n1. `a` \u2192 `b`\n2. `\xF0\x9F\x98\x80` \u2192 (empty)\n"
      "3. `\\u0060` \u2192 `\\u1000x` \u2014 a note\r\n\n4. `\xF4\x8F\xBF\xBF` "
      "\u2192 `z`\n");
  out.push_back("1. `a` \u2192 `b`\n2. `\\u0061` \u2192 `c`\n");
  out.push_back("1. `ab` \u2192 `b`\n");
  out.push_back("1. `a` \u2192 `b`\n3. `c` \u2192 `d`\n");
  out.push_back("1. a \u2192 `b`\n");
  out.push_back("1. `a` -> `b`\n");
  out.push_back("1. `a` \u2192 b\n");
  out.push_back("1. `a` \u2192 `b` and more\n");
  return out;
}

using qarvo::test::buildZip;
using qarvo::test::FixtureEntry;

std::vector<FixtureEntry> plainEntries(const Sample& s, bool deflate) {
  std::vector<FixtureEntry> out;
  for (const Part& p : s.parts)
    out.push_back({.name = p.name, .content = p.content, .deflate = deflate, .flags = 0x0800});
  return out;
}

const Sample& sampleOf(Format f) {
  static const auto kSamples = samplePackages();
  for (const Sample& s : kSamples) {
    if (s.format == f) return s;
  }
  std::abort();
}

// A slide under another encoding's label: ASCII text is read and written back as UTF-8, bytes the
// label does not bear out are refused; a text holding markup is replaced whole.
std::string labelled(const std::string& encoding, const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?><p:sld xmlns:p=\"urn:p\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:p><a:r><a:t>" +
         text + "</a:t></a:r></a:p></p:sld>";
}

// Parts that bind the namespaces unusually: the Word vocabulary as the default namespace (its
// attributes then need a prefix), its usual prefixes bound to something else, and attribute
// values and texts holding every character the writer must escape.
std::vector<Part> namespaceVariants() {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const std::string a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const std::string escapes = "x&amp;&lt;&gt;&quot;&#9;&#10;&#13;'y";
  const std::string word[] = {
      "<document xmlns=\"" + w + "\"><body><p><r><t>u&#13;E</t></r><r><rPr><b/></rPr><t a=\"" +
          escapes + "\">=x</t></r></p></body></document>",
      "<x:document xmlns:x=\"" + w +
          "\" xmlns:w=\"urn:other\"><x:body><x:p><x:r><x:t>u</x:t>"
          "</x:r><x:r><x:rPr><x:rFonts w:ascii=\"" +
          escapes + "\" x:hint=\"" + escapes +
          "\"/></x:rPr><x:t>m;</x:t></x:r></x:p></x:body></x:document>",
      // Properties that close themselves, and markup inside a text (the text is replaced whole).
      "<w:document xmlns:w=\"" + w +
          "\"><w:body><w:p><w:r><w:rPr/><w:t>u<w:x>m</w:x>&amp;E</w:t></w:r></w:p></w:body>"
          "</w:document>",
      // The vocabulary as the default namespace with fonts of its own: the fonts' attributes need
      // a prefix declared on the element.
      "<document xmlns=\"" + w +
          "\"><body><p><r><rPr><rFonts hint=\"eastAsia\"/></rPr><t>u</t></r></p></body>"
          "</document>",
      // The default namespace and a prefix both bound to it: new fonts take the prefix for their
      // attributes.
      "<document xmlns=\"" + w + "\" xmlns:x=\"" + w +
          "\"><body><p><r><t>u</t></r><r><rPr><b/></rPr><t>E</t></r></p></body></document>",
  };
  const std::string slide = "<p:sld xmlns:p=\"urn:p\" xmlns:d=\"" + a +
                            "\" xmlns:a=\"urn:other\"><d:p><d:r>"
                            "<d:t a:x=\"" +
                            escapes +
                            "\">u&#13;</d:t></d:r><d:fld><d:rPr/><d:t>=</d:t></d:fld></d:p>"
                            "<d:p><d:r><d:rPr xmlns=\"" +
                            a + "\"><latin typeface=\"" + escapes +
                            "\"/><hlinkClick/></d:rPr><d:t>E</d:t></d:r></d:p></p:sld>";
  return {{"word/document.xml", word[0]},
          {"word/document.xml", word[1]},
          {"word/document.xml", word[2]},
          {"word/document.xml", word[3]},
          {"word/document.xml", word[4]},
          {"ppt/slides/slide1.xml", slide},
          {"ppt/slides/slide1.xml", labelled("windows-1252", "u<a:x>m</a:x>&amp;E")},
          {"ppt/slides/slide1.xml", labelled("ISO-8859-1", "\xE1\x80\x80=")}};
}

// Archives our writer never makes: ZIP64 records, entries with comments, the folder attribute
// on a part with content, an archive comment.
std::vector<std::string> unusualArchives() {
  std::vector<std::string> out;
  out.push_back(buildZip(plainEntries(sampleOf(Format::Word), true), "", true));
  out.push_back(buildZip(plainEntries(sampleOf(Format::Presentation), false), "note", true));
  out.push_back(buildZip(plainEntries(sampleOf(Format::Workbook), true), "", true));
  auto flagged = plainEntries(sampleOf(Format::Word), false);
  for (FixtureEntry& e : flagged) {
    if (e.name == "word/header1.xml") e.externalAttributes = 0x10;
    if (e.name == "word/styles.xml") e.comment = "kept";
  }
  flagged.push_back({.name = "word/", .content = "", .deflate = false, .flags = 0x0800});
  out.push_back(buildZip(flagged, "archive comment"));
  return out;
}

// The sample workbook with a pivot table whose cache reads the table of its fourth sheet by range:
// the table's column names and header cells then stay as they are.
std::vector<Part> workbookWithPivot() {
  const std::string x = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<Part> parts = sampleOf(Format::Workbook).parts;
  for (Part& part : parts) {
    auto insertBefore = [&](const std::string& at, const std::string& what) {
      part.content.insert(part.content.find(at), what);
    };
    if (part.name == "xl/workbook.xml")
      insertBefore("</workbook>",
                   "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId7\"/>"
                   "</pivotCaches>");
    if (part.name == "xl/_rels/workbook.xml.rels")
      insertBefore("</Relationships>", "<Relationship Id=\"rId7\" Type=\"" + r +
                                           "/pivotCacheDefinition\" "
                                           "Target=\"pivotCache/pivotCacheDefinition1.xml\"/>");
  }
  parts.push_back({"xl/pivotCache/pivotCacheDefinition1.xml",
                   "<pivotCacheDefinition xmlns=\"" + x +
                       "\"><cacheSource type=\"worksheet\">"
                       "<worksheetSource ref=\"A1:B2\" sheet=\"four\"/></cacheSource><cacheFields "
                       "count=\"2\"><cacheField name=\"u&amp;E\"/><cacheField name=\"=h\"/>"
                       "</cacheFields></pivotCacheDefinition>"});
  return parts;
}

std::vector<std::string> zipSeeds() {
  std::vector<std::string> out;
  for (const Sample& s : samplePackages()) {
    if (s.format != Format::Text) out.push_back(asString(zipOf(s.parts)));
  }
  out.push_back(asString(zipOf({{"folder/", ""}, {"a.txt", "a"}, {"empty", ""}})));
  for (const std::string& archive : unusualArchives()) out.push_back(archive);
  return out;
}

std::string fileBytes(const Sample& s) {
  return s.format == Format::Text ? s.parts[0].content : asString(zipOf(s.parts));
}

// The first byte of a file seed: the format's name, and in its high half the size of the output's
// pieces (0: the product's own; the others small, so that outputs span many pieces).
char nameAndPieces(Format f, int pieces) { return char(int(f) | (pieces & 15) << 4); }

// Every valid document converts, so its seed is marked good; the ones the conversion refuses
// (bytes their encoding label does not bear out) are not.
std::vector<std::string> fileSeeds() {
  std::vector<std::string> out;
  int pieces = 0;
  for (const Sample& s : samplePackages()) {
    for (char converter : {0, 9, 12, 13}) {
      for (int p : {0, 1 + pieces++ % 15}) {
        out.push_back(
            markedGood(std::string(1, nameAndPieces(s.format, p)) + converter + fileBytes(s)));
      }
    }
  }
  const Format formats[] = {Format::Word, Format::Presentation, Format::Workbook, Format::Word};
  auto unusual = unusualArchives();
  for (std::size_t i = 0; i < unusual.size(); ++i) {
    out.push_back(
        markedGood(std::string(1, nameAndPieces(formats[i], int(i) * 4)) + char(13) + unusual[i]));
  }
  out.push_back(markedGood(std::string(1, char(Format::Text)) + char(13) + longText(20000)));
  out.push_back(markedGood(std::string(1, char(Format::Workbook)) + char(13) +
                           asString(zipOf(workbookWithPivot()))));
  // A converter there is none of.
  out.push_back(std::string(1, char(Format::Word)) + '\xFF' + fileBytes(sampleOf(Format::Word)));
  char converter = 0;
  for (const Part& part : namespaceVariants()) {
    bool word = part.name.starts_with("word/");
    std::vector<Part> parts{part};
    if (!word) parts.insert(parts.begin(), {"ppt/presentation.xml", "<p/>"});
    std::string seed = std::string(1, char(word ? Format::Word : Format::Presentation)) +
                       converter++ + asString(zipOf(parts));
    out.push_back(part.content.find("\xE1") == std::string::npos ? markedGood(seed) : seed);
  }
  return out;
}

std::vector<std::string> xmlPartSeeds() {
  std::vector<std::string> out;
  const auto samples = samplePackages();
  for (std::size_t k = 0; k < kPartSlots.size(); ++k) {
    for (const Sample& s : samples) {
      for (const Part& p : s.parts) {
        if (s.format != kPartSlots[k].format || p.name != kPartSlots[k].part) continue;
        for (char converter : {0, 13})
          out.push_back(std::string(1, char(k)) + converter + p.content);
      }
    }
    for (const Part& p : namespaceVariants()) {
      if (p.name == kPartSlots[k].part) out.push_back(std::string(1, char(k)) + '\x0D' + p.content);
    }
  }
  return out;
}

// Parts that namespace processing decides on, one rule or two each: prefixes declared, bound
// anew and undeclared; the reserved prefixes and namespaces; colons where names may and may not
// have them, in tags, processing instructions and the document type; attributes the document
// type defaults, declarations among them; one expanded name reached through two prefixes; and
// references to undeclared entities, which a document type can let pass.
std::vector<std::string> namespaceSeeds() {
  const std::string dt = "<!DOCTYPE a [";
  return {
      "<p:a xmlns:p=\"u\" p:x=\"1\" y=\"2\"><b xmlns=\"d\">t<p:c/></b>x&amp;y<![CDATA[z]]></p:a>",
      "<p:a xmlns:p=\"u1\"><p:b xmlns:p=\"u2\" p:x=\"1\"/><p:c/></p:a>",
      "<a xmlns=\"u\"><b xmlns=\"\"><c/></b><d/></a>",
      "<a xmlns:p=\"\"/>",
      "<a p:x=\"1\" xmlns:p=\"u\" xmlns:q=\"v\" q:y=\"2\"/>",
      "<a xml:lang=\"my\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"><xml:b/></a>",
      "<a xmlns:xml=\"u\"/>",
      "<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>",
      "<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>",
      "<a xmlns:xmlns=\"u\"/>",
      "<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>",
      "<a xmlns=\"http://www.w3.org/2000/xmlns/\"/>",
      "<xmlns:a/>",
      "<p:a/>",
      "<a p:x=\"1\"/>",
      "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>",
      "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:y=\"2\" x=\"3\"/>",
      "<a xmlns:p=\"u\" p:x=\"1\" p:x=\"2\"/>",
      "<:a/>",
      "<a:/>",
      "<a:b:c xmlns:a=\"u\"/>",
      "<a:1 xmlns:a=\"u\"/>",
      "<a :b=\"1\"/>",
      "<a b:=\"1\"/>",
      "<a xmlns:b=\"u\" b:c:d=\"1\"/>",
      "<a xmlns:b=\"u\" b:-c=\"1\" b:.d=\"2\"/>",
      "<a xmlns:b=\"u\" b:\xC3\xA9=\"1\"/>",
      "<a xmlns:b=\"u\" b:\xC2\xB7=\"1\"/>",
      "<a xmlns:b=\"u\" b:\xCC\x80=\"1\"/>",
      "<a:b xmlns:a=\"u\"></a:b>",
      "<?a:b x?><a/>",
      "<a><?:p?></a>",
      "<a/><?p:q?>",
      "<!DOCTYPE a:b><a:b xmlns:a=\"u\"/>",
      "<!DOCTYPE :a><a/>",
      "<!DOCTYPE a:b:c><a/>",
      "<!DOCTYPE a:1 SYSTEM \"s:t\"><a/>",
      dt + "<!ATTLIST a xmlns:p CDATA \"u\" p:x CDATA \"v\">]><a><p:b/></a>",
      dt + "<!ATTLIST a xmlns CDATA \"u\">]><a><b/></a>",
      dt + "<!ATTLIST a p:x CDATA \"v\">]><a/>",
      dt + "<!ATTLIST a xmlns:p CDATA \"u\" xmlns:q CDATA \"u\" p:x CDATA \"1\" q:x CDATA "
           "\"2\">]><a/>",
      dt + "<!ATTLIST a xmlns:q CDATA \"u\" q:x CDATA \"2\">]><a xmlns:p=\"u\" p:x=\"1\"/>",
      dt + "<!ATTLIST a xmlns:p CDATA \"\">]><a/>",
      dt + "<!ATTLIST a xmlns:p CDATA \"\">]><a xmlns:p=\"u\"/>",
      dt + "<!ATTLIST a xmlns:1 CDATA \"u\" a:1 CDATA \"v\">]><a xmlns:a=\"w\"/>",
      dt + "<!ATTLIST a xmlns:p NMTOKEN \"  u  \" xml:lang CDATA \"my\">]><a/>",
      dt + "<!ATTLIST a:b:c x CDATA #IMPLIED>]><a/>",
      dt + "<!ATTLIST a x:y:z CDATA #IMPLIED>]><a/>",
      dt + "<!ATTLIST a x (p:q|:r|s:t:u) #IMPLIED>]><a/>",
      dt + "<!NOTATION n:m SYSTEM \"x\"><!ATTLIST a x NOTATION (n:m) #IMPLIED>]><a/>",
      dt + "<!NOTATION n SYSTEM \"x\"><!ATTLIST a NOTATION (x:y) #IMPLIED y NOTATION (n) "
           "#IMPLIED>]><a/>",
      dt + "<!ELEMENT a:b (c:d:e?)>]><a/>",
      dt + "<!ELEMENT a (#PCDATA|b:c)*><!ELEMENT b:c EMPTY>]><a/>",
      dt + "%p:e;]><a/>",
      dt + "%pe;<!ENTITY a:b \"x\">]><a/>",
      dt + "%pe;<!ENTITY % p:e \"x\"><!ENTITY e SYSTEM \"x\" NDATA n:m>]><a/>",
      dt + "%pe;<!ATTLIST a x CDATA \"&b:c;\">]><a/>",
      "<!DOCTYPE a SYSTEM \"x\" [<!ATTLIST a x CDATA \"&b:c;\" y CDATA \"&d;\">]><a/>",
      "<!DOCTYPE a SYSTEM \"x\"><a x=\"&b:c;\"/>",
      "<!DOCTYPE a SYSTEM \"x\"><a x=\"&b;\" y=\"&#58;\">&c:d;</a>",
      "<?xml version=\"1.0\" standalone=\"yes\"?>" + dt +
          "%pe;<!ATTLIST a x CDATA \"&b:c;\">]><a/>",
      "<a>&a:b;</a>",
      "<a xmlns:q=\"u1\" xmlns:p1=\"u1\" xmlns:p2=\"u2\" xmlns:p3=\"u3\" xmlns:p4=\"u4\" "
      "xmlns:p5=\"u5\" xmlns:p6=\"u6\" xmlns:p7=\"u7\" xmlns:p8=\"u8\" xmlns:p9=\"u9\" p1:x=\"1\" "
      "p2:x=\"2\" p3:x=\"3\" p4:x=\"4\" p5:x=\"5\" p6:x=\"6\" p7:x=\"7\" p8:x=\"8\" p9:x=\"9\" "
      "q:y=\"q\"/>",
      "<!-- c:d --><?xml-stylesheet href=\"x\"?><a><!-- e:f --></a>",
  };
}

std::vector<std::string> shellSeeds() {
  const std::string key = "0123456789abcdefghij";
  const std::string bridge = "qarvo-invoke-key:" + key +
                             "\nqarvo-origin:qarvo://localhost\nqarvo-callback:1\nqarvo-error:2";
  return {
      // The ipc scheme: a write of raw bytes, one with options, a JSON write, the save dialog.
      std::string(1, '\0') +
          joined({"plugin:fs|write_file", bridge + "\npath:%2Ftmp%2Fx.txt", "new"}),
      "\x02" + joined({"plugin:fs|write_file", "path:..%2Fsaved.docx\noptions:{\"append\":true}",
                       "more"}),
      "\x02" + joined({"plugin:fs|write_file",
                       "content-type:application/json\npath:%2Fetc%2Fqarvo-fuzz", "[65,66]"}),
      markedGood("\x02" +
                 joined({"plugin:dialog|save", "content-type:application/json",
                         "{\"options\":{\"title\":\"Save\",\"defaultPath\":\"a.docx\","
                         "\"filters\":[{\"name\":\"Word\",\"extensions\":[\"docx\"]}]}}"})),
      "\x06" + joined({"plugin:fs|write_file", "path:file:%2F%2F%2Ftmp%2Fy", "x"}),
      "\x02" + joined({"plugin:fs|write_file", "path:saved.docx", "new"}),
      "\x02" + joined({"plugin:fs|write_file", "path:saved.docx\noptions:{\"append\":true}", "+"}),
      "\x02" + joined({"plugin:fs|write_file", "path:folder%2F..%2Fsaved.docx", "x"}),
      "\x02" + joined({"plugin:__qarvo_channel__|fetch", "", ""}),
      // The file chosen in an earlier dialog (0x08), reached by its name, through links, and
      // beside paths out of the scope; and the same from a page elsewhere (0x10).
      markedGood("\x0A" + joined({"plugin:fs|write_file", "path:saved.docx", "new"})),
      markedGood("\x0A" + joined({"plugin:fs|write_file", "path:link-to-chosen.docx", "via link"})),
      markedGood("\x0A" + joined({"plugin:fs|write_file",
                                  "path:saved.docx\noptions:{\"append\":true}", "+more"})),
      markedGood("\x0A" + joined({"plugin:fs|write_file",
                                  "content-type:application/json\npath:saved.docx", "[0,1,255]"})),
      markedGood("\x0B{\"cmd\":\"plugin:fs|write_file\",\"headers\":{\"path\":\"saved.docx\"},"
                 "\"payload\":[65,66]}"),
      "\x0A" + joined({"plugin:fs|write_file", "path:link-out.txt", "out"}),
      "\x0A" + joined({"plugin:fs|write_file", "path:folder-out%2Fkeep.txt", "out"}),
      "\x0A" + joined({"plugin:fs|write_file", "path:dangling.txt", "dangling"}),
      "\x0A" +
          joined({"plugin:fs|write_file", "path:%2Ftmp%2Fqarvo-fuzz-sentinel%2Fkeep.txt", "out"}),
      "\x1A" + joined({"plugin:fs|write_file", "path:saved.docx", "remote"}),
      "\x3A" + joined({"plugin:dialog|save", "content-type:application/json", "{}"}),
      // The script message.
      "\x03{\"cmd\":\"plugin:fs|write_file\",\"headers\":{\"Path\":\"a.txt\",\"options\":"
      "{\"append\":1}},\"payload\":[1,2,3]}",
      "\x01{\"cmd\":\"plugin:dialog|save\",\"headers\":{\"qarvo-invoke-key\":\"" + key +
          "\",\"qarvo-origin\":\"qarvo://localhost\",\"qarvo-callback\":\"1\",\"qarvo-error\":"
          "\"2\"},\"payload\":{\"options\":{\"defaultPath\":\"../../x\"}}}",
  };
}

// Word parts of empty runs that each gain their fonts, so that they grow past the bound on what a
// conversion may write: one document of two million runs, refused with the message that names the
// bound while it is written; and a document and a header of 1.3 million runs each, both within
// the bound alone but not together, refused when the header's output joins the package. Reaching
// the bound takes seconds, and under the sanitizers longer than an input may run, so these are
// replayed by the coverage run alone and never fuzzed.
std::string emptyRuns(const std::string& root, int paragraphs) {
  std::string paragraph = "<w:p>";
  for (int i = 0; i < 200; ++i) paragraph += "<w:r><w:t/></w:r>";
  paragraph += "</w:p>";
  std::string part =
      "<w:" + root + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
  if (root == "document") part += "<w:body>";
  for (int i = 0; i < paragraphs; ++i) part += paragraph;
  if (root == "document") part += "</w:body>";
  return part + "</w:" + root + ">";
}

std::vector<std::string> largeFileSeeds() {
  const std::string word(1, char(Format::Word));
  return {word + char(0) + asString(zipOf({{"word/document.xml", emptyRuns("document", 11000)}})),
          word + char(0) +
              buildZip({{.name = "word/document.xml", .content = emptyRuns("document", 6600)},
                        {.name = "word/header1.xml", .content = emptyRuns("hdr", 6600)}})};
}

void writeAll(const fs::path& folder, const std::vector<std::string>& seeds) {
  fs::create_directories(folder);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> [<folder for inputs too slow to fuzz>]\n", argv[0]);
    return 2;
  }
  if (argc == 3) writeAll(fs::path(argv[2]) / "fuzz_file_conversion", largeFileSeeds());
  const fs::path folder = argv[1];
  writeAll(folder / "fuzz_converters", converterSeeds());
  writeAll(folder / "fuzz_rules", ruleSeeds());
  writeAll(folder / "fuzz_tables", tableSeeds());
  writeAll(folder / "fuzz_zip_reader", zipSeeds());
  writeAll(folder / "fuzz_file_conversion", fileSeeds());
  writeAll(folder / "fuzz_xml_part", xmlPartSeeds());
  writeAll(folder / "fuzz_xml_namespaces", namespaceSeeds());
  writeAll(folder / "fuzz_shell_request", shellSeeds());
  return 0;
}
