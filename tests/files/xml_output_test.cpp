// The XML writer on its own: copies, skips, new text and patches give the same output whether it
// is kept whole or handed to a sink as it is settled; escaping leaves nothing a reader would
// normalise; new attributes and elements get prefixes bound to their namespaces.
#include "files/xml/xml_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qarvo {
namespace {

// One step of a script replayed on an XmlOutput. `at` is a source offset for Copy, Skip and Patch,
// `length` is used only by Patch, and `text` is what Write appends or what a Patch puts in.
struct Op {
  enum Kind { Copy, Skip, Write, Patch, Settle } kind;
  std::size_t at = 0, length = 0;
  std::string text;
};
Op copyTo(std::size_t at) { return {Op::Copy, at, 0, ""}; }
Op skipTo(std::size_t at) { return {Op::Skip, at, 0, ""}; }
Op write(std::string text) { return {Op::Write, 0, 0, std::move(text)}; }
Op patch(std::size_t at, std::size_t length, std::string with) {
  return {Op::Patch, at, length, std::move(with)};
}
Op settle() { return {Op::Settle, 0, 0, ""}; }

// Keeps every settled chunk in arrival order, together with the source offset reported with it.
// The test can then check that the chunks join to the whole output and that the offsets never go
// back.
struct Collect : XmlSink {
  std::string out;
  std::vector<std::size_t> reads;
  FileStatus write(std::string_view settled, std::size_t sourceRead) override {
    out.append(settled);
    reads.push_back(sourceRead);
    return {};
  }
};

// Replays the ops in order. Write appends to `text()` directly rather than going through a method,
// so the output's text buffer is what gets written to.
void run(XmlOutput& out, const std::vector<Op>& ops) {
  for (const auto& op : ops) {
    switch (op.kind) {
      case Op::Copy:
        out.copyTo(op.at);
        break;
      case Op::Skip:
        out.skipTo(op.at);
        break;
      case Op::Write:
        out.text() += op.text;
        break;
      case Op::Patch:
        out.patch(op.at, op.length, op.text);
        break;
      case Op::Settle:
        out.settle();
        break;
    }
  }
}

TEST(XmlOutput, CopiesSkipsAndPatchesAlikeWholeAndThroughASink) {
  const std::string source = "<p><r><t>ab</t></r></p><p><r><t>cd</t></r></p>";
  struct Case {
    const char* what;
    std::vector<Op> ops;
    std::string expected;
  };
  // Offsets into `source`: `<p>` covers 0–3, `<r>` 3–6, `<t>` 6–9 and `ab` 9–11. The first
  // paragraph ends at 23 and the whole source at 46. So copyTo(9) then skipTo(11) drops exactly
  // `ab`, and patch(3, 3, …) replaces the first `<r>`.
  const Case cases[] = {
      {"copied through", {}, source},
      {"a text replaced",
       {copyTo(9), skipTo(11), write("XY")},
       "<p><r><t>XY</t></r></p><p><r><t>cd</t></r></p>"},
      {"an insertion and a replacement at one place, insertion first",
       {copyTo(6), patch(3, 3, "<R>"), patch(3, 0, "<i/>"), settle()},
       "<p><i/><R><t>ab</t></r></p><p><r><t>cd</t></r></p>"},
      {"patches in two paragraphs, settled after each",
       {copyTo(23), patch(3, 0, "[1]"), settle(), copyTo(46), patch(29, 0, "[2]"), settle()},
       "<p>[1]<r><t>ab</t></r></p><p>[2]<r><t>cd</t></r></p>"},
      {"a patch at the very end", {copyTo(46), patch(46, 0, "!")}, source + "!"},
      // Patches that shorten the output before others lengthen it, and the other way round.
      {"a cut, then an insertion",
       {copyTo(23), patch(3, 3, ""), patch(15, 0, "<x/><y/>"), settle()},
       "<p><t>ab</t><x/><y/></r></p><p><r><t>cd</t></r></p>"},
      {"an insertion, then a cut longer than it",
       {copyTo(23), patch(3, 0, "!"), patch(6, 13, "-"), settle()},
       "<p>!<r>-</p><p><r><t>cd</t></r></p>"},
      {"a replacement by the bytes it replaces, beside an insertion",
       {copyTo(23), patch(3, 3, "<r>"), patch(3, 0, "<i/>"), settle()},
       "<p><i/><r><t>ab</t></r></p><p><r><t>cd</t></r></p>"},
  };
  for (const auto& c : cases) {
    // A fresh output without a sink for each case, so finish() returns the complete text.
    XmlOutput whole(source);
    run(whole, c.ops);
    EXPECT_EQ(*whole.finish(), c.expected) << c.what;
  }
  // Through a sink, with settled output large enough to be handed on between paragraphs.
  std::string big;
  // 20000 paragraphs of 23 bytes each make 460000 bytes, far more than one settled chunk.
  for (int i = 0; i < 20000; ++i) big += "<p><r><t>ab</t></r></p>";
  XmlOutput whole(big);
  Collect sink;
  XmlOutput streamed(big, sink);
  // The same per-paragraph script drives both outputs, so the streamed bytes can be compared with
  // the whole ones.
  for (XmlOutput* out : {&whole, &streamed}) {
    for (std::size_t p = 0; p < 20000; ++p) {
      // Each paragraph starts at p × 23. Copying to +9 keeps `<p><r><t>`, skipping to +11 drops
      // `ab`, and the rest of the paragraph is copied after the patch.
      std::size_t at = p * 23;
      out->copyTo(at + 9);
      out->skipTo(at + 11);
      out->text() += "xyz";
      // The patch offset is worked out from position(), so it follows the current paragraph rather
      // than being a fixed number.
      out->patch(out->position() - 3 - 6, 0, "<b/>");
      out->copyTo(at + 23);
      out->settle();
    }
  }
  std::string expected = *whole.finish();
  // Everything settled went to the sink, so the streamed output keeps nothing to return.
  EXPECT_EQ(*streamed.finish(), "");
  EXPECT_EQ(sink.out, expected);
  // More than two chunks shows that output was handed on between paragraphs, not only at finish.
  // The last offset reaching 460000 shows the whole source was read.
  EXPECT_GT(sink.reads.size(), 2u);
  EXPECT_TRUE(std::is_sorted(sink.reads.begin(), sink.reads.end()));
  EXPECT_EQ(sink.reads.back(), big.size());
}

TEST(XmlOutput, EscapesWhatAReaderWouldNormalise) {
  struct Case {
    std::string in, text, attribute;
  };
  // Text escapes `&`, `<`, `>` and CR but leaves quotes, LF and tab. Attributes also escape `"`
  // and turn LF, CR and tab into character references, since a reader would normalise them to
  // spaces. Empty input stays empty.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
      {"q\"uote'", "q\"uote'", "q&quot;uote'"},
      {"l1\r\nl2\tx", "l1&#13;\nl2\tx", "l1&#13;&#10;l2&#9;x"},
      {"]]>", "]]&gt;", "]]&gt;"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string text, attribute;
    appendEscapedText(text, c.in);
    appendEscapedAttribute(attribute, c.in);
    EXPECT_EQ(text, c.text) << c.in;
    EXPECT_EQ(attribute, c.attribute) << c.in;
  }
}

TEST(XmlOutput, NewElementsTakeAPrefixBoundToTheirNamespace) {
  const std::string w = "urn:w";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> declared;  // prefix, namespace
    std::string expected;
  };
  const Case cases[] = {
      {"bound under the preferred prefix", {{"w", w}}, "<w:rFonts w:ascii=\"F\"/>"},
      {"bound under another prefix", {{"x", w}}, "<x:rFonts x:ascii=\"F\"/>"},
      {"the default namespace: the element unprefixed, the attribute declared",
       {{"", w}},
       "<rFonts xmlns:w=\"urn:w\" w:ascii=\"F\"/>"},
      {"unbound, the preferred prefix taken by another namespace",
       {{"w", "urn:other"}},
       "<w1:rFonts xmlns:w1=\"urn:w\" w1:ascii=\"F\"/>"},
      {"unbound", {}, "<w:rFonts xmlns:w=\"urn:w\" w:ascii=\"F\"/>"},
  };
  for (const auto& c : cases) {
    NamespaceScope scope;
    for (const auto& [prefix, ns] : c.declared) scope.declare(prefix, ns);
    // `w` is the preferred prefix. When `w` is bound to another namespace, the expected output
    // falls back to `w1` and declares it on the tag.
    NewElement e = newElement(scope, "", w, "rFonts", "w");
    const AttributeSetting font[] = {{w, "ascii", "F"}};
    // With the default namespace the element can stay unprefixed, but the attribute still needs a
    // declared prefix, because an unprefixed attribute is in no namespace.
    EXPECT_EQ(openTag(e, scope, font, "w", true), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qarvo
