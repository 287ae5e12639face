// One Word part, streamed: every paragraph's texts converted together, each converted run naming
// the output family for all four character classes.
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/formats/file_formats.h"
#include "files/formats/formats.h"
#include "files/formats/ooxml_names.h"
#include "files/formats/paragraph_texts.h"
#include "files/formats/run_fonts.h"
#include "files/formats/strict_format.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

constexpr std::string_view kFontAttributes[] = {"ascii", "hAnsi", "eastAsia", "cs"};
// A theme font attribute overrides the explicit family beside it, so a converted run keeping one
// would be shown in the theme's font rather than the output family.
constexpr std::string_view kThemeFontAttributes[] = {"asciiTheme", "hAnsiTheme", "eastAsiaTheme",
                                                     "cstheme"};

bool isThemeFontAttribute(const XmlName& n) {
  if (n.ns != WORDML_NS) return false;
  for (auto local : kThemeFontAttributes) {
    if (n.local == local) return true;
  }
  return false;
}

// What a run needs once it turns out to hold a converted text; each piece is made where its
// element starts, in the scope there, and used when the run ends. A new font element goes first
// into the properties, after their start tag.
struct Run {
  bool inParagraph = false, holdsText = false;
  RunFontEdit fonts;
  bool hasFonts = false;
};

class WordPart : public XmlHandler {
 public:
  WordPart(std::string_view text, std::string_view id, XmlSink& sink)
      : out_(text, sink), id_(id), family_(outputFontFor(id)) {
    for (std::size_t i = 0; i < 4; ++i) fontSettings_[i] = {WORDML_NS, kFontAttributes[i], family_};
  }

  XmlMark startElement(const XmlElement& e) override {
    if (e.parentMark == kText) return kText;
    if (e.depth == 1) refuseStrictRoot(e.name.ns, FormatKind::Word, out_);
    const XmlName& n = e.name;
    bool inParagraph = !paragraphs_.empty() && paragraphs_.back() >= 0;
    if (n.local == "p") {
      paragraphs_.push_back(n.ns == WORDML_NS ? static_cast<int>(groups_.size()) : -1);
      if (n.ns != WORDML_NS) return kOtherP;
      groups_.emplace_back();
      return kParagraph;
    }
    if (n.local == "t" && n.ns == WORDML_NS && inParagraph) {
      text_.start(out_, e, scope, "w");
      return kText;
    }
    if (n.local == "r") {
      startRun(e, inParagraph);
      return kRun;
    }
    if (n.local == "rPr" && e.parentMark == kRun && !runs_.back().fonts.hasProperties) {
      startProperties(e);
      return kProperties;
    }
    if (n.local == "rFonts" && e.parentMark == kProperties && !runs_.back().hasFonts) startFonts(e);
    return kOther;
  }

  void endElement(const XmlEnd& e) override {
    if (e.mark == kText) {
      if (e.parentMark == kText) return;
      text_.leave(out_, e.end, groups_[paragraphs_.back()]);
      if (e.parentMark == kRun) runs_.back().holdsText = true;
      return;
    }
    if (e.mark == kParagraph || e.mark == kOtherP) {
      int group = paragraphs_.back();
      paragraphs_.pop_back();
      if (group >= 0) {
        groups_[group].convertInto(out_, id_);
        if (static_cast<std::size_t>(group) + 1 == groups_.size()) groups_.pop_back();
      }
      if (paragraphs_.empty()) {
        groups_.clear();
        out_.settle();
      }
    } else if (e.mark == kRun) {
      endRun();
    }
  }

  void text(std::string_view decoded, XmlMark enclosing) override {
    if (enclosing == kText) text_.text(decoded);
  }

  FileStatus finish() {
    auto finished = out_.finish();
    if (!finished) return std::move(finished).failure();
    return {};
  }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  enum Mark : XmlMark { kOther, kParagraph, kOtherP, kRun, kProperties, kText };

  void startRun(const XmlElement& e, bool inParagraph) {
    runs_.emplace_back();
    Run& r = runs_.back();
    r.inParagraph = inParagraph;
    if (!inParagraph || e.selfClosing) return;
    out_.copyTo(e.end);
    r.fonts.newProperties = {out_.position(), 0, newProperties_.get(scope, [&] {
                               NewElement props = newElement(scope, "", WORDML_NS, "rPr", "w");
                               return openTag(props, scope, {}, "w", false) +
                                      newFonts(props.boundPrefix) + closeTag(props.name);
                             })};
  }

  std::string newFonts(std::string_view inherited) {
    NewElement fonts = newElement(scope, inherited, WORDML_NS, "rFonts", "w");
    return openTag(fonts, scope, fontSettings_, "w", true);
  }

  void startProperties(const XmlElement& e) {
    Run& r = runs_.back();
    r.fonts.hasProperties = true;
    if (!r.inParagraph) return;
    const std::string& fonts = newFonts_.get(scope, [&] { return newFonts(""); });
    if (e.selfClosing) {
      out_.copyTo(e.begin);
      r.fonts.propertiesCloseThemselves = true;
      r.fonts.reopenedProperties = {
          out_.position(), e.end - e.begin,
          startTag(e, {}, scope, "w", false) + fonts + closeTag(e.name.qualified())};
    } else {
      out_.copyTo(e.end);
      r.fonts.fonts = {{out_.position(), 0, fonts}};
    }
  }

  void startFonts(const XmlElement& e) {
    Run& r = runs_.back();
    r.hasFonts = true;
    if (!r.inParagraph) return;
    out_.copyTo(e.begin);
    std::size_t at = out_.position();
    out_.copyTo(e.end);
    std::vector<XmlAttribute> kept;
    for (const auto& a : e.attributes) {
      if (!isThemeFontAttribute(a.name)) kept.push_back(a);
    }
    XmlElement withoutThemes{e.name,        kept,    e.declarations, e.begin,     e.end,
                             e.selfClosing, e.depth, e.parent,       e.parentMark};
    r.fonts.fonts = {
        {at, e.end - e.begin, startTag(withoutThemes, fontSettings_, scope, "w", e.selfClosing)}};
  }

  void endRun() {
    Run& r = runs_.back();
    if (r.inParagraph && r.holdsText) applyRunFontEdit(out_, r.fonts);
    runs_.pop_back();
  }

  XmlOutput out_;
  std::string_view id_;
  std::string_view family_;
  AttributeSetting fontSettings_[4];
  ScopedMarkup newProperties_, newFonts_;
  std::vector<Run> runs_;
  // Per open element named p: its group in groups_, or -1 when it is not a Word paragraph.
  std::vector<int> paragraphs_;
  std::vector<ParagraphTexts> groups_;
  ReplacedText text_;
};

}  // namespace

bool isSelectedWordPart(std::string_view name) {
  constexpr std::string_view kHead = "word/", kTail = ".xml";
  if (name.size() <= kHead.size() + kTail.size() || name.substr(0, kHead.size()) != kHead ||
      name.substr(name.size() - kTail.size()) != kTail) {
    return false;
  }
  std::string_view stem = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  if (stem == "document" || stem == "footnotes" || stem == "endnotes") return true;
  for (std::string_view base : {"header", "footer"}) {
    if (stem.substr(0, base.size()) != base) continue;
    auto digits = stem.substr(base.size());
    bool allDigits = true;
    for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
    if (allDigits) return true;
  }
  return false;
}

FileStatus convertWordPart(std::string_view text, std::string_view id, XmlSink& sink) {
  // Entries reach this through entryText, which has relabelled an ASCII part already.
  WordPart part(text, id, sink);
  if (auto parsed = streamXml(text, fileFormat(FormatKind::Word).invalidXml, part, part.scope);
      !parsed)
    return parsed;
  return part.finish();
}

}  // namespace qarvo
