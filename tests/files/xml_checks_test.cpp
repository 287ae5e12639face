// What the strict namespace-aware parser refuses and takes, for both formats.
#include <gtest/gtest.h>

#include "files/file_error.h"
#include "files/formats/formats.h"
#include "presentation_part.h"
#include "xml_tree.h"

namespace qarvo {
namespace {

TEST(XmlChecks, MalformedPartsFailWithTheFormatsMessage) {
  const char* w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string bad[] = {
      "<w:document>",                                          // unclosed
      "<w:document/>",                                         // undeclared element prefix
      std::string("<w:document ") + w + " q:x=\"1\"/>",        // undeclared attribute prefix
      std::string("<w:document ") + w + " a=\"1\" a=\"2\"/>",  // duplicate attribute
      std::string("<w:document ") + w + " xmlns:v=\"" +
          "http://schemas.openxmlformats.org/wordprocessingml/2006/main\" w:a=\"1\" v:a=\"2\"/>",
      std::string("<w:document ") + w + "/><w:document " + w + "/>",  // two roots
      std::string("<w:document ") + w + " xmlns:e=\"\"/>",            // prefix bound to nothing
      "",
      // References: only the predefined entities and characters XML allows.
      std::string("<w:document ") + w + ">&foo;</w:document>",
      std::string("<w:document ") + w + " a=\"&nbsp;\"/>",
      std::string("<!DOCTYPE d [<!ENTITY e \"x\">]><w:document ") + w + ">&e;</w:document>",
      // Entity declarations are refused even when nothing refers to them.
      std::string("<!DOCTYPE d [<!ENTITY e \"&#38; ] >\">]><w:document ") + w + "/>",
      std::string("<!DOCTYPE d [<!ENTITY % p \"x\">]><w:document ") + w + "/>",
      std::string("<!DOCTYPE d SYSTEM \"d.dtd\"><w:document ") + w + ">&e;</w:document>",
      std::string("<w:document ") + w + ">a & b</w:document>",
      std::string("<w:document ") + w + ">&amp</w:document>",
      std::string("<w:document ") + w + ">&#0;</w:document>",
      std::string("<w:document ") + w + ">&#xD800;</w:document>",
      std::string("<w:document ") + w + ">&#x110000;</w:document>",
      std::string("<w:document ") + w + ">&#x;</w:document>",
      std::string("<!-- & --><w:document ") + w + ">&bad;</w:document>",
      // The declaration only at the very start.
      std::string(" <?xml version=\"1.0\"?><w:document ") + w + "/>",
      std::string("<!-- c --><?xml version=\"1.0\"?><w:document ") + w + "/>",
      std::string("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><w:document ") + w + "/>",
      std::string("<w:document ") + w + "/><?xml version=\"1.0\"?>",
      std::string("<?XML version=\"1.0\"?><w:document ") + w + "/>",
  };
  for (const auto& text : bad) {
    try {
      convertWordPart(text, "knu");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), "The Word document contains invalid XML.");
    }
    try {
      convertPresentationPart(text, "knu");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), "The PowerPoint presentation contains invalid XML.");
    }
  }
  const std::string good[] = {
      // Declared in an ancestor, redeclared below, and the implicit xml prefix.
      std::string("<w:document ") + w +
          "><w:body xml:lang=\"en\"><x:p xmlns:x=\"urn:x\" x:a=\"1\" "
          "a=\"1\"/></w:body></w:document>",
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<w:document ") + w + "/>",
      std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?><w:document ") + w + "/>",
      std::string("<?xml-stylesheet href=\"a\"?><w:document ") + w + "/>",
      std::string("<w:document ") + w +
          " a=\"&lt;&gt;&quot;&apos;\">&amp;foo;&#65;&#x10FFFF;</w:document>",
      // '&' is plain text in comments, CDATA, instructions and the document type.
      std::string("<!DOCTYPE d [<!-- &c; ] > --><?pi &z; ]>?>]><w:document ") + w +
          "><!-- & --><![CDATA[&x;]]><?pi &y;?>&amp;</w:document>",
  };
  for (const auto& text : good) {
    std::string out;
    EXPECT_NO_THROW(out = convertWordPart(text, "knu")) << text;
    EXPECT_TRUE(test::wellFormed(out)) << out;
  }
}

}  // namespace
}  // namespace qarvo
