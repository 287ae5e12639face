// What the namespace-aware parser refuses beyond pugixml's own checks, for both formats.
#include <gtest/gtest.h>

#include "files/file_error.h"
#include "files/formats.h"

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
  // Declared in an ancestor, redeclared below, and the implicit xml prefix are all fine.
  std::string good =
      std::string("<w:document ") + w +
      "><w:body xml:lang=\"en\"><x:p xmlns:x=\"urn:x\" x:a=\"1\" a=\"1\"/></w:body></w:document>";
  EXPECT_NO_THROW(convertWordPart(good, "knu"));
}

}  // namespace
}  // namespace qarvo
