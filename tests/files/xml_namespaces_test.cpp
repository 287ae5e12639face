// What the reader's namespace layer takes and refuses, row by row against what Expat's own
// namespace mode does (fuzz_xml_namespaces compares the two on any input): declarations and
// their reserved names, prefixes bound or not, colons in names, one expanded name twice, and
// what a document type adds: names of its own, defaulted attributes and declarations.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>

#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

// Accepts every element start and returns mark 0, so a case's outcome rests only on whether
// streamXml takes the input.
struct Ignore : XmlHandler {
  XmlMark startElement(const XmlElement&) override { return 0; }
};

// Each call gets a fresh NamespaceScope, so no binding from one case leaks into the next;
// "invalid" is the message a refusal must carry, which the table test checks.
FileStatus parse(const std::string& xml) {
  Ignore handler;
  NamespaceScope scope;
  return streamXml(xml, "invalid", handler, scope);
}

// One row of the table: `what` labels failures, `xml` is the input, and `taken` is whether
// streamXml must accept it.
struct Case {
  const char* what;
  std::string xml;
  bool taken;
};

// Opens a document type with an internal subset; rows append their declarations and close it with
// "]>".
const std::string kDt = "<!DOCTYPE a [";

// A tag with more prefixes than are compared one by one: p1 … p9 on namespaces of their own,
// and q on p1's, each with an attribute `local`.
std::string manyPrefixes(const char* qLocal) {
  // q is bound to "u1", the same namespace the loop gives p1, so q's attribute can collide with
  // p1:x only by local name.
  std::string tag = "<a xmlns:q=\"u1\"";
  for (int i = 1; i <= 9; ++i) {
    std::string n = std::to_string(i);
    // For example, i = 3 appends xmlns:p3="u3" p3:x="3", so each pN:x expands to {uN}x and no two
    // of p1…p9 collide.
    tag += " xmlns:p" + n + "=\"u" + n + "\" p" + n + ":x=\"" + n + "\"";
  }
  // The q attribute comes last, after nine other prefixed ones. With "x" it expands to {u1}x, the
  // same as p1:x, and is refused. With "y" no expanded name repeats.
  return tag + " q:" + qLocal + "=\"q\"/>";
}

// Rows are grouped by topic. Each string is the whole document handed to parse, so every row needs
// exactly one root element.
const Case kCases[] = {
    // Declarations.
    {"a prefix bound, rebound inside, used before its declaration on the tag",
     "<p:a xmlns:p=\"u\"><p:b p:x=\"1\" xmlns:p=\"v\"/></p:a>", true},
    {"the default namespace undone", "<a xmlns=\"u\"><b xmlns=\"\"/></a>", true},
    {"a prefix undone", "<a xmlns:p=\"\"/>", false},
    {"xml bound to its own namespace", "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>",
     true},
    {"xml bound elsewhere", "<a xmlns:xml=\"u\"/>", false},
    {"another prefix bound to xml's namespace",
     "<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>", false},
    {"the default namespace set to xml's", "<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>",
     false},
    {"xmlns declared", "<a xmlns:xmlns=\"u\"/>", false},
    {"a prefix bound to the xmlns namespace", "<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>",
     false},
    {"the default namespace set to the xmlns one", "<a xmlns=\"http://www.w3.org/2000/xmlns/\"/>",
     false},
    // Prefixes in use.
    {"xml used undeclared", "<xml:a xml:lang=\"my\"/>", true},
    {"xmlns as an element's prefix", "<xmlns:a/>", false},
    {"an unbound element prefix", "<p:a/>", false},
    {"an unbound attribute prefix", "<a p:x=\"1\"/>", false},
    {"a prefix bound only in a sibling", "<a><b xmlns:p=\"u\"/><p:c/></a>", false},
    // One expanded name twice.
    {"two prefixes on one namespace, one local name",
     "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>", false},
    {"two prefixes on one namespace, two local names",
     "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:y=\"2\" x=\"3\"/>", true},
    {"past the few prefixes compared one by one, two on one namespace", manyPrefixes("x"), false},
    {"past the few prefixes compared one by one, no name twice", manyPrefixes("y"), true},
    {"a prefixed name and the same local name in no namespace",
     "<a xmlns:p=\"u\" p:x=\"1\" x=\"2\"/>", true},
    // Colons in names.
    {"a colon first", "<:a/>", false},
    {"a colon last", "<a:/>", false},
    {"two colons", "<a:b:c xmlns:a=\"u\"/>", false},
    {"a digit after the colon", "<a:1 xmlns:a=\"u\"/>", false},
    {"an attribute's colon first", "<a :b=\"1\"/>", false},
    {"an attribute's colon last", "<a b:=\"1\"/>", false},
    {"an attribute's two colons", "<a xmlns:b=\"u\" b:c:d=\"1\"/>", false},
    {"'-' after an attribute's colon", "<a xmlns:b=\"u\" b:-c=\"1\"/>", false},
    {"a letter beyond ASCII after the colon", "<a xmlns:b=\"u\" b:\xC3\xA9=\"1\"/>", true},
    {"a middle dot after the colon", "<a xmlns:b=\"u\" b:\xC2\xB7=\"1\"/>", false},
    {"a combining mark after the colon", "<a xmlns:b=\"u\" b:\xCC\x80=\"1\"/>", false},
    {"a colon in a processing instruction's target", "<?a:b x?><a/>", false},
    {"a colon in an instruction's target after the root", "<a/><?p:q?>", false},
    {"colons in comments", "<!-- c:d --><a><!-- :: --></a>", true},
    // The document type's own names.
    {"a prefixed document type name", "<!DOCTYPE a:b><a:b xmlns:a=\"u\"/>", true},
    {"a document type name with two colons", "<!DOCTYPE a:b:c><a/>", false},
    {"a document type name that begins with a colon", "<!DOCTYPE :a><a/>", false},
    {"a digit after a declared name's colon", "<!DOCTYPE a:1><a/>", true},
    {"an attribute list of an element with two colons",
     kDt + "<!ATTLIST a:b:c x CDATA #IMPLIED>]><a/>", false},
    {"an attribute list's name with two colons", kDt + "<!ATTLIST a x:y:z CDATA #IMPLIED>]><a/>",
     false},
    {"colons anywhere in an enumeration", kDt + "<!ATTLIST a x (p:q|:r|s:t:u) #IMPLIED>]><a/>",
     true},
    {"a colon in a notation's name", kDt + "<!NOTATION n:m SYSTEM \"x\">]><a/>", false},
    {"a colon in a NOTATION attribute's values",
     kDt + "<!ATTLIST a x NOTATION (n:m) #IMPLIED>]><a/>", false},
    {"an attribute named NOTATION with an enumeration",
     kDt + "<!ATTLIST a NOTATION (x:y) #IMPLIED>]><a/>", true},
    {"an element declared with a prefix", kDt + "<!ELEMENT a (#PCDATA|b:c)*>]><a/>", true},
    {"a content particle with two colons", kDt + "<!ELEMENT a (c:d:e?)>]><a/>", false},
    {"a colon in a parameter entity reference", kDt + "%p:e;]><a/>", false},
    {"a colon in an entity declaration the parser passes over",
     kDt + "%pe;<!ENTITY a:b \"x\">]><a/>", false},
    {"a reference with a colon in a default the parser passes over",
     kDt + "%pe;<!ATTLIST a x CDATA \"&b:c;\">]><a/>", true},
    {"a reference with a colon in a default it reads",
     "<!DOCTYPE a SYSTEM \"x\" [<!ATTLIST a x CDATA \"&b:c;\">]><a/>", false},
    {"a reference to an undeclared entity it passes over",
     "<!DOCTYPE a SYSTEM \"x\"><a x=\"&b;\"/>", true},
    {"a reference with a colon it would pass over", "<!DOCTYPE a SYSTEM \"x\"><a x=\"&b:c;\"/>",
     false},
    // Defaulted attributes and declarations.
    {"a defaulted declaration binds the prefix",
     kDt + "<!ATTLIST a xmlns:p CDATA \"u\" p:x CDATA \"v\">]><a><p:b/></a>", true},
    {"a defaulted attribute's prefix unbound", kDt + "<!ATTLIST a p:x CDATA \"v\">]><a/>", false},
    {"a defaulted attribute of an expanded name written already",
     kDt + "<!ATTLIST a xmlns:q CDATA \"u\" q:x CDATA \"2\">]><a xmlns:p=\"u\" p:x=\"1\"/>", false},
    {"a defaulted undeclaration of a prefix", kDt + "<!ATTLIST a xmlns:p CDATA \"\">]><a/>", false},
    {"the written declaration wins over the default",
     kDt + "<!ATTLIST a xmlns:p CDATA \"\">]><a xmlns:p=\"u\"/>", true},
    {"a defaulted name with a digit after its colon",
     kDt + "<!ATTLIST a xmlns:1 CDATA \"u\" a:1 CDATA \"v\">]><a xmlns:a=\"w\"/>", true},
};

TEST(XmlNamespaces, TakesAndRefusesWhatNamespaceProcessingDoes) {
  for (const Case& c : kCases) {
    // bool(parsed) is the accept/refuse result that each row's `taken` predicts.
    auto parsed = parse(c.xml);
    EXPECT_EQ(bool(parsed), c.taken) << c.what << ": " << c.xml;
    if (!parsed) {
      // A refusal must carry the message given to streamXml, not a parser's own text, whatever
      // rule refused it.
      EXPECT_EQ(parsed.failure().message, "invalid") << c.what;
    }
  }
}

// Declarations a document type defaults are declared and reported with the written ones; its
// defaulted attributes are resolved and checked but not handed on.
TEST(XmlNamespaces, DefaultedDeclarationsComeAfterTheWrittenOnes) {
  // Writes each element start as "<{ns}local", then " {ns}local" per attribute, then " prefix=uri"
  // per declaration. A default-namespace declaration has an empty prefix and so prints as "=d".
  struct Record : XmlHandler {
    std::string seen;
    XmlMark startElement(const XmlElement& e) override {
      seen.append("<{").append(e.name.ns).append("}").append(e.name.local);
      for (const auto& a : e.attributes)
        seen.append(" {").append(a.name.ns).append("}").append(a.name.local);
      for (const auto& d : e.declarations)
        seen.append(" ").append(d.prefix).append("=").append(d.uri);
      seen += ">";
      return 0;
    }
  } handler;
  // One scope serves the whole document, so declarations on p:a are still in force for its child
  // b.
  NamespaceScope scope;
  // The ATTLIST defaults xmlns:p="u", xmlns="d" and p:y="z" on p:a; the tag itself writes only
  // xmlns:q and q:x.
  std::string xml = kDt + "<!ATTLIST p:a xmlns:p CDATA \"u\" xmlns CDATA \"d\" p:y CDATA \"z\">]>" +
                    "<p:a xmlns:q=\"v\" q:x=\"1\"><b/></p:a>";
  ASSERT_TRUE(streamXml(xml, "invalid", handler, scope));
  // Traced: p:a resolves through the defaulted p to {u}a. Only the written q:x is listed, so the
  // defaulted p:y is absent. The written q=v comes before the defaulted p=u and =d. The child b
  // takes the defaulted default namespace, giving {d}b.
  EXPECT_EQ(handler.seen, "<{u}a {v}x q=v p=u =d><{d}b>");
}

TEST(XmlNamespaces, ARefusalTellsWhatExpatsNamespaceModeWould) {
  // The unbound prefix p sits on b, the tag that starts the second line.
  auto parsed = parse("<a>\n <b p:x=\"1\"/></a>");
  ASSERT_FALSE(parsed);
  const XmlRefusalDetail& d = parsed.failure().xml;
  // The refusal reports Expat's own unbound-prefix code, and byOurRules is expected to be false
  // for it.
  EXPECT_EQ(d.code, XML_ERROR_UNBOUND_PREFIX);
  EXPECT_FALSE(d.byOurRules);
  EXPECT_EQ(d.line, 2u);
  EXPECT_EQ(d.column, 1u);
  EXPECT_EQ(d.byteOffset, 5u);
  // Only the presence of a description is checked, not its wording.
  EXPECT_FALSE(d.description.empty());
}

}  // namespace
}  // namespace qarvo
