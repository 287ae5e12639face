// One PowerPoint part, streamed: the runs and fields of each DrawingML paragraph form groups
// broken by any other child; each group is converted together and its runs name the output
// family.
#include <expat.h>

#include <array>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "files/file_error.h"
#include "files/formats/entry_text.h"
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

// Later children of run properties; new font elements go before the first that follows them.
constexpr std::array<std::string_view, 8> RUN_PROPERTY_ORDER = {
    "latin", "ea", "cs", "sym", "hlinkClick", "hlinkMouseOver", "rtl", "extLst"};
constexpr int kFontCount = 3;  // latin, ea, cs: the first three of the order

int orderOf(std::string_view local) {
  for (std::size_t i = 0; i < RUN_PROPERTY_ORDER.size(); ++i) {
    if (RUN_PROPERTY_ORDER[i] == local) return static_cast<int>(i);
  }
  return -1;
}

constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

// A run or field directly in a paragraph, with what it needs once it turns out to hold a text.
struct Run {
  bool holdsText = false;
  RunFontEdit fonts;
  std::size_t end = 0;  // just before the properties' end tag
  std::array<std::string, kFontCount> newFont;
  // Per font: its element rewritten to name the family, when it has one; else where a new one
  // goes: before the first later sibling.
  std::array<std::optional<OutputEdit>, kFontCount> found;
  std::array<std::size_t, kFontCount> before{};
};

class PresentationPart : public XmlHandler {
 public:
  PresentationPart(std::string_view text, std::string_view id, XmlSink& sink)
      : out_(text, sink), id_(id), family_(outputFontFor(id)) {}

  XmlMark startElement(const XmlElement& e) override {
    if (e.parentMark == kText) return kText;
    if (e.depth == 1) refuseStrictRoot(e.name.ns, FormatKind::Presentation, out_);
    bool inDml = e.name.ns == DRAWINGML_NS;
    std::string_view local = e.name.local;
    Mark kind = kOther;
    if (e.parentMark == kParagraph) {
      if (inDml && (local == "r" || local == "fld")) {
        kind = kRun;
      } else {
        closeGroup();
      }
    } else if (e.parentMark == kRun && inDml && local == "t") {
      text_.start(out_, e, scope, "a");
      return kText;
    } else if (e.parentMark == kRun && inDml && local == "rPr" &&
               !runs_.back().fonts.hasProperties) {
      kind = kProperties;
      startProperties(e);
    } else if (e.parentMark == kProperties && inDml) {
      propertiesChild(e);
    }
    if (inDml && local == "p") {
      kind = kParagraph;
      groups_.emplace_back();
    }
    if (kind == kRun) startRun(e);
    return kind;
  }

  void endElement(const XmlEnd& e) override {
    if (e.mark == kText) {
      if (e.parentMark == kText) return;
      // The run's paragraph holds the text: its group is the innermost open one.
      text_.leave(out_, e.end, groups_.back());
      runs_.back().holdsText = true;
      anyText_ = true;
    } else if (e.mark == kParagraph) {
      closeGroup();
      groups_.pop_back();
      if (groups_.empty()) out_.settle();
    } else if (e.mark == kRun) {
      endRun();
    } else if (e.mark == kProperties) {
      Run& r = runs_.back();
      out_.copyTo(e.begin);
      r.end = out_.position();
    }
  }

  void text(std::string_view decoded, XmlMark enclosing) override {
    if (enclosing == kText) text_.text(decoded);
  }

  // Answers whether the part holds a run to convert; only then is the rest written.
  FileResult<bool> finish() {
    if (!anyText_) return false;
    auto finished = out_.finish();
    if (!finished) return std::move(finished).failure();
    return true;
  }
  const FileError* refusal() const override { return out_.refusal(); }
  NamespaceScope scope;

 private:
  enum Mark : XmlMark { kOther, kParagraph, kRun, kProperties, kText };

  void closeGroup() {
    if (!groups_.back().empty()) groups_.back().convertInto(out_, id_);
  }

  std::string newFontElement(std::string_view inherited, std::string_view local) {
    NewElement font = newElement(scope, inherited, DRAWINGML_NS, local, "a");
    const AttributeSetting typeface[] = {{"", "typeface", family_}};
    return openTag(font, scope, typeface, "a", true);
  }

  void startRun(const XmlElement& e) {
    runs_.emplace_back();
    Run& r = runs_.back();
    if (e.selfClosing) return;
    out_.copyTo(e.end);
    r.fonts.newProperties = {out_.position(), 0, newProperties_.get(scope, [&] {
                               NewElement props = newElement(scope, "", DRAWINGML_NS, "rPr", "a");
                               std::string markup = openTag(props, scope, {}, "a", false);
                               for (int i = 0; i < kFontCount; ++i) {
                                 markup += newFontElement(props.boundPrefix, RUN_PROPERTY_ORDER[i]);
                               }
                               return markup + closeTag(props.name);
                             })};
  }

  void startProperties(const XmlElement& e) {
    Run& r = runs_.back();
    r.fonts.hasProperties = true;
    r.before.fill(kNowhere);
    for (int i = 0; i < kFontCount; ++i) {
      r.newFont[i] =
          newFonts_[i].get(scope, [&] { return newFontElement("", RUN_PROPERTY_ORDER[i]); });
    }
    out_.copyTo(e.begin);
    std::size_t at = out_.position();
    out_.copyTo(e.end);
    r.fonts.propertiesCloseThemselves = e.selfClosing;
    if (e.selfClosing) {
      std::string with = startTag(e, {}, scope, "a", false);
      for (const auto& font : r.newFont) with += font;
      r.fonts.reopenedProperties = {at, e.end - e.begin, with + closeTag(e.name.qualified())};
    }
  }

  void propertiesChild(const XmlElement& e) {
    Run& r = runs_.back();
    int rank = orderOf(e.name.local);
    out_.copyTo(e.begin);
    for (int i = 0; i < kFontCount; ++i) {
      if (r.before[i] == kNowhere && rank > i) r.before[i] = out_.position();
    }
    if (rank >= 0 && rank < kFontCount && !r.found[rank]) {
      // A deck's font elements mostly read alike, and so are rewritten alike.
      const std::string& rewritten =
          fontTags_[rank].get(out_.source().substr(e.begin, e.end - e.begin), scope, [&] {
            const AttributeSetting typeface[] = {{"", "typeface", family_}};
            return startTag(e, typeface, scope, "a", e.selfClosing);
          });
      r.found[rank] = {out_.position(), e.end - e.begin, rewritten};
    }
  }

  void endRun() {
    Run& r = runs_.back();
    if (r.holdsText) {
      for (int i = 0; i < kFontCount; ++i) {
        r.fonts.fonts.push_back(r.found[i]
                                    ? std::move(*r.found[i])
                                    : OutputEdit{r.before[i] == kNowhere ? r.end : r.before[i], 0,
                                                 std::move(r.newFont[i])});
      }
      applyRunFontEdit(out_, r.fonts);
    }
    runs_.pop_back();
  }

  XmlOutput out_;
  std::string_view id_;
  std::string_view family_;
  ScopedMarkup newProperties_;
  std::array<ScopedMarkup, kFontCount> newFonts_;
  std::array<TagMarkup<>, kFontCount> fontTags_;
  std::vector<Run> runs_;
  std::vector<ParagraphTexts> groups_;  // the open group of each open paragraph
  bool anyText_ = false;
  ReplacedText text_;
};

}  // namespace

bool isSelectedPresentationPart(std::string_view name) {
  if (name.size() < 8 || name.substr(0, 4) != "ppt/" || name.substr(name.size() - 4) != ".xml") {
    return false;
  }
  // A name that holds a line break or a line or paragraph separator (U+2028, U+2029) is never a
  // slide part: selection stops at them as the part selection always has.
  for (char c : name) {
    if (c == '\n' || c == '\r') return false;
  }
  return name.find("\xE2\x80\xA8") == std::string_view::npos &&
         name.find("\xE2\x80\xA9") == std::string_view::npos;
}

// One without a run to convert is left exactly as it is, whatever it declares; only one that
// would be written back under a label its bytes do not bear out is refused.
FileResult<bool> convertPresentationRuns(std::string_view text, std::string_view id, XmlSink& sink,
                                         bool labelDisagrees) {
  const char* kInvalid = fileFormat(FormatKind::Presentation).invalidXml;
  PresentationPart part(text, id, sink);
  if (auto parsed = streamXml(text, kInvalid, part, part.scope); !parsed)
    return std::move(parsed).failure();
  auto converted = part.finish();
  if (converted && *converted && labelDisagrees) {
    XmlRefusalDetail detail;
    detail.code = XML_ERROR_ABORTED;
    detail.description = "a declared encoding its bytes do not bear out";
    detail.byOurRules = true;
    return FileError{kInvalid, std::move(detail)};
  }
  return converted;
}

}  // namespace qarvo
