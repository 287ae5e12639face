// The reader's events as a handler gets them: each with its depth, its parent's name and the
// marks the handler gave, the parent's name standing as written even where a child binds its
// prefix anew or the part is read in many pieces.
#include "files/xml/xml_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qarvo {
namespace {

std::string spelled(const XmlName& n) {
  if (n.local.empty()) return "-";
  std::string s;
  s.append("{").append(n.ns).append("}");
  if (!n.prefix.empty()) s.append(n.prefix).append(":");
  return s.append(n.local);
}

// Marks each element with the number of its start; writes every event on a line of its own.
class Recorder : public XmlHandler {
 public:
  std::string events;
  XmlMark startElement(const XmlElement& e) override {
    flushText();
    events.append("<").append(spelled(e.name)).append(" d").append(std::to_string(e.depth));
    events.append(" in ").append(spelled(e.parent)).append("#");
    events.append(std::to_string(e.parentMark)).append("\n");
    return next_++;
  }
  void endElement(const XmlEnd& e) override {
    flushText();
    events.append("</").append(spelled(e.name)).append(" d").append(std::to_string(e.depth));
    events.append(" in ").append(spelled(e.parent)).append("#").append(std::to_string(e.mark));
    events.append("/").append(std::to_string(e.parentMark));
    events.append(e.begin == e.end ? " self\n" : "\n");
  }
  // Text may come in several calls; one line holds it all.
  void text(std::string_view decoded, XmlMark enclosing) override {
    pending_ += decoded;
    enclosing_ = enclosing;
  }
  void flushText() {
    if (pending_.empty()) return;
    events.append("'").append(pending_).append("'#").append(std::to_string(enclosing_));
    events.append("\n");
    pending_.clear();
  }

 private:
  XmlMark next_ = 1;
  std::string pending_;
  XmlMark enclosing_ = 0;
};

std::string eventsOf(const std::string& xml) {
  Recorder r;
  NamespaceScope scope;
  if (auto parsed = streamXml(xml, "invalid", r, scope); !parsed) return parsed.failure().message;
  return r.events;
}

TEST(XmlStream, EachEventKnowsWhereItStands) {
  struct Case {
    std::string xml, events;
  };
  const Case cases[] = {
      {"<a>x<b>y</b><c/></a>",
       "<{}a d1 in -#0\n'x'#1\n<{}b d2 in {}a#1\n'y'#2\n</{}b d2 in {}a#2/1\n<{}c d2 in {}a#1\n"
       "</{}c d2 in {}a#3/1 self\n</{}a d1 in -#1/0\n"},
      // A child that binds the parent's prefix to another namespace changes nothing of the
      // parent's name, inside it or after it.
      {"<p:a xmlns:p=\"u1\"><p:b xmlns:p=\"u2\"><p:c/></p:b><p:d/></p:a>",
       "<{u1}p:a d1 in -#0\n<{u2}p:b d2 in {u1}p:a#1\n<{u2}p:c d3 in {u2}p:b#2\n"
       "</{u2}p:c d3 in {u2}p:b#3/2 self\n</{u2}p:b d2 in {u1}p:a#2/1\n"
       "<{u1}p:d d2 in {u1}p:a#1\n</{u1}p:d d2 in {u1}p:a#4/1 self\n</{u1}p:a d1 in -#1/0\n"},
      // The default namespace, undone below.
      {"<a xmlns=\"u\"><b xmlns=\"\"><c/></b></a>",
       "<{u}a d1 in -#0\n<{}b d2 in {u}a#1\n<{}c d3 in {}b#2\n</{}c d3 in {}b#3/2 self\n"
       "</{}b d2 in {u}a#2/1\n</{u}a d1 in -#1/0\n"},
      // Siblings in one namespace, one after another: each parent keeps its own name.
      {"<x:r xmlns:x=\"u\"><x:one/><x:two><x:three/></x:two></x:r>",
       "<{u}x:r d1 in -#0\n<{u}x:one d2 in {u}x:r#1\n</{u}x:one d2 in {u}x:r#2/1 self\n"
       "<{u}x:two d2 in {u}x:r#1\n<{u}x:three d3 in {u}x:two#3\n"
       "</{u}x:three d3 in {u}x:two#4/3 self\n</{u}x:two d2 in {u}x:r#3/1\n"
       "</{u}x:r d1 in -#1/0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(eventsOf(c.xml), c.events) << c.xml;
}

TEST(XmlStream, ParentNamesOutlastThePiecesThePartIsReadIn) {
  // Far longer than one piece given to the parser, with names between and after the pieces.
  std::string xml = "<w:doc xmlns:w=\"u\">";
  for (int i = 0; i < 20000; ++i) xml += "<w:p><w:r><w:t>abcdefghij</w:t></w:r></w:p>";
  xml += "<w:last><w:leaf/></w:last></w:doc>";
  std::string events = eventsOf(xml);
  EXPECT_NE(events.find("<{u}w:leaf d3 in {u}w:last#"), std::string::npos);
  EXPECT_NE(events.find("</{u}w:last d2 in {u}w:doc#"), std::string::npos);
  std::size_t texts = 0;
  for (std::size_t at = events.find("<{u}w:t d4 in {u}w:r#"); at != std::string::npos;
       at = events.find("<{u}w:t d4 in {u}w:r#", at + 1)) {
    ++texts;
  }
  EXPECT_EQ(texts, 20000u);
}

}  // namespace
}  // namespace qarvo
