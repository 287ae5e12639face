// One Word part, streamed: every paragraph's texts converted together, each converted run naming
// the output family for all four character classes and carrying the size, bold and italic its
// legacy text showed into the complex-script twins that its new text is laid out with.
#include <array>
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
#include "files/formats/word_styles.h"
#include "files/xml/same_bytes.h"
#include "files/xml/xml_output.h"
#include "files/xml/xml_stream.h"

namespace qarvo {
namespace {

constexpr std::string_view kFontAttributes[] = {"ascii", "hAnsi", "eastAsia", "cs"};
// A theme font attribute overrides the explicit family beside it, so a converted run keeping one
// would be shown in the theme's font rather than the output family.
constexpr std::string_view kThemeFontAttributes[] = {"asciiTheme", "hAnsiTheme", "eastAsiaTheme",
                                                     "cstheme"};

bool isWordMl(std::string_view ns) { return sameBytes(ns, WORDML_NS); }

bool isThemeFontAttribute(const XmlName& n) {
  if (!isWordMl(n.ns)) return false;
  for (auto local : kThemeFontAttributes) {
    if (sameBytes(n.local, local)) return true;
  }
  return false;
}

// The run properties in the order the schema gives them; a twin goes before the first one that
// comes after it. Elements of other vocabularies (extensions) stand after all of these.
constexpr std::string_view kRunPropertyOrder[] = {"rStyle",
                                                  "rFonts",
                                                  "b",
                                                  "bCs",
                                                  "i",
                                                  "iCs",
                                                  "caps",
                                                  "smallCaps",
                                                  "strike",
                                                  "dstrike",
                                                  "outline",
                                                  "shadow",
                                                  "emboss",
                                                  "imprint",
                                                  "noProof",
                                                  "snapToGrid",
                                                  "vanish",
                                                  "webHidden",
                                                  "color",
                                                  "spacing",
                                                  "w",
                                                  "kern",
                                                  "position",
                                                  "sz",
                                                  "szCs",
                                                  "highlight",
                                                  "u",
                                                  "effect",
                                                  "bdr",
                                                  "shd",
                                                  "fitText",
                                                  "vertAlign",
                                                  "rtl",
                                                  "cs",
                                                  "em",
                                                  "lang",
                                                  "eastAsianLayout",
                                                  "specVanish",
                                                  "oMath",
                                                  "rPrChange"};
constexpr int kAfterAll = static_cast<int>(std::size(kRunPropertyOrder));

// Asked for every run property of every converted run: only the few names of its length are
// compared, not the whole order walked nor a hash computed.
int runPropertyRank(const XmlName& n) {
  constexpr std::size_t kLongest = 16;
  static const std::array<std::vector<int>, kLongest> kByLength = [] {
    std::array<std::vector<int>, kLongest> byLength;
    for (int i = 0; i < kAfterAll; ++i) byLength[kRunPropertyOrder[i].size()].push_back(i);
    return byLength;
  }();
  if (n.local.size() >= kLongest || !isWordMl(n.ns)) return kAfterAll;
  for (int i : kByLength[n.local.size()]) {
    if (sameBytes(kRunPropertyOrder[i], n.local)) return i;
  }
  return kAfterAll;
}

// The twins a converted run may need, in schema order.
constexpr int kBoldCs = 0, kItalicCs = 1, kSizeCs = 2, kTwins = 3;
constexpr std::string_view kTwinNames[kTwins] = {"bCs", "iCs", "szCs"};
const int kTwinRanks[kTwins] = {3, 5, 24};

// What a run needs once it turns out to hold a converted text; each piece is made where its
// element starts, in the scope there, and used when the run ends. A new font element goes first
// into the properties, after their start tag; a twin goes where the schema puts it, or replaces
// the run's own twin that says otherwise.
struct Run {
  bool inParagraph = false, holdsText = false;
  RunFontEdit fonts;
  bool hasFonts = false;
  RunLook direct;
  const RunLook* character = nullptr;
  std::array<std::size_t, kTwins> twinAt{};  // where each would be inserted; 0 until known
  std::array<OutputEdit, kTwins> ownTwin{};  // the run's own, where it stands (length 0: none)
  std::vector<OutputEdit> twins;
};

void clearEdit(OutputEdit& edit) {
  edit.at = edit.length = 0;
  edit.with.clear();
}

// A run record taken again for a new run: as fresh, with the room its texts and lists had.
void reuseRun(Run& r) {
  r.inParagraph = r.holdsText = r.hasFonts = false;
  clearEdit(r.fonts.newProperties);
  r.fonts.hasProperties = r.fonts.propertiesCloseThemselves = false;
  clearEdit(r.fonts.reopenedProperties);
  r.fonts.fonts.clear();
  r.fonts.cuts.clear();
  r.direct = {};
  r.character = nullptr;
  r.twinAt = {};
  for (auto& own : r.ownTwin) clearEdit(own);
  r.twins.clear();
}

// The edits' one font edit: at, over length bytes, the markup.
void setFontEdit(RunFontEdit& fonts, std::size_t at, std::size_t length, std::string_view with) {
  fonts.fonts.resize(1);
  fonts.fonts[0].at = at;
  fonts.fonts[0].length = length;
  fonts.fonts[0].with.assign(with);
}

class WordPart : public XmlHandler {
 public:
  WordPart(std::string_view text, std::string_view id, XmlSink& sink, const WordStyles& styles)
      : out_(text, sink), id_(id), family_(outputFontFor(id)), styles_(styles) {
    for (std::size_t i = 0; i < 4; ++i) fontSettings_[i] = {WORDML_NS, kFontAttributes[i], family_};
  }

  XmlMark startElement(const XmlElement& e) override {
    if (e.parentMark == kText) return kText;
    if (e.depth == 1) refuseStrictRoot(e.name.ns, FormatKind::Word, out_);
    const XmlName& n = e.name;
    bool inParagraph = !paragraphs_.empty() && paragraphs_.back() >= 0;
    if (sameBytes(n.local, "p")) {
      bool word = isWordMl(n.ns);
      paragraphs_.push_back(word ? static_cast<int>(openGroups_) : -1);
      paragraphLooks_.push_back(styles_.paragraphStyle(""));
      if (!word) return kOtherP;
      if (openGroups_ == groups_.size()) groups_.emplace_back();
      groups_[openGroups_++].clear();
      return kParagraph;
    }
    if (sameBytes(n.local, "t") && inParagraph && isWordMl(n.ns)) {
      text_.start(out_, e, scope, "w");
      return kText;
    }
    if (sameBytes(n.local, "r")) {
      startRun(e, inParagraph);
      return kRun;
    }
    if (e.parentMark == kRun && sameBytes(n.local, "rPr") && !run().fonts.hasProperties) {
      startProperties(e);
      return kProperties;
    }
    if (e.parentMark == kParagraph && sameBytes(n.local, "pPr") && isWordMl(n.ns)) {
      return kParagraphProperties;
    }
    if (e.parentMark == kParagraphProperties && sameBytes(n.local, "pStyle") && isWordMl(n.ns)) {
      paragraphLooks_.back() = styles_.paragraphStyle(wordValue(e).value_or(""));
    }
    if (e.parentMark == kProperties && run().inParagraph) {
      if (auto twin = runProperty(e)) return *twin;
    }
    if (e.parentMark == kProperties && sameBytes(n.local, "rFonts") && !run().hasFonts)
      startFonts(e);
    return kOther;
  }

  void endElement(const XmlEnd& e) override {
    if (e.mark == kText) {
      if (e.parentMark == kText) return;
      text_.leave(out_, e.end, groups_[paragraphs_.back()]);
      if (e.parentMark == kRun) run().holdsText = true;
      return;
    }
    if (e.mark >= kOwnTwin && e.mark < kOwnTwin + kTwins) {
      OutputEdit& own = run().ownTwin[e.mark - kOwnTwin];
      out_.copyTo(e.end);
      own.length = out_.position() - own.at;
      return;
    }
    if (e.mark == kProperties) {
      endProperties(e);
      return;
    }
    if (e.mark == kParagraph || e.mark == kOtherP) {
      int group = paragraphs_.back();
      paragraphs_.pop_back();
      paragraphLooks_.pop_back();
      if (group >= 0) {
        groups_[group].convertInto(out_, id_);
        if (static_cast<std::size_t>(group) + 1 == openGroups_) --openGroups_;
      }
      if (paragraphs_.empty()) {
        openGroups_ = 0;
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
  enum Mark : XmlMark {
    kOther,
    kParagraph,
    kOtherP,
    kRun,
    kProperties,
    kText,
    kParagraphProperties,
    kOwnTwin,  // one mark per twin from here
  };

  Run& run() { return runs_[openRuns_ - 1]; }

  // The tag's bytes in the source.
  std::string_view tagOf(const XmlElement& e) const {
    return out_.source().substr(e.begin, e.end - e.begin);
  }

  void startRun(const XmlElement& e, bool inParagraph) {
    if (openRuns_ == runs_.size()) {
      runs_.emplace_back();
    } else {
      reuseRun(runs_[openRuns_]);
    }
    ++openRuns_;
    Run& r = run();
    r.inParagraph = inParagraph;
    r.character = styles_.characterStyle("");
    if (!inParagraph || e.selfClosing) return;
    out_.copyTo(e.end);
    // Its markup is made only for a run that turns out to have no properties: the scope at the
    // run's end binds what it bound here.
    r.fonts.newProperties.at = out_.position();
  }

  std::string newFonts(std::string_view inherited) {
    NewElement fonts = newElement(scope, inherited, WORDML_NS, "rFonts", "w");
    return openTag(fonts, scope, fontSettings_, "w", true);
  }

  void startProperties(const XmlElement& e) {
    Run& r = run();
    r.fonts.hasProperties = true;
    if (!r.inParagraph) return;
    const std::string& fonts = newFonts_.get(scope, [&] { return newFonts(""); });
    if (e.selfClosing) {
      out_.copyTo(e.begin);
      r.fonts.propertiesCloseThemselves = true;
      r.fonts.reopenedProperties = {out_.position(), e.end - e.begin,
                                    startTag(e, {}, scope, "w", false) + fonts +
                                        twinMarkup(twinsOf(r), "") + closeTag(e.name.qualified())};
    } else {
      out_.copyTo(e.end);
      setFontEdit(r.fonts, out_.position(), 0, fonts);
    }
  }

  void startFonts(const XmlElement& e) {
    Run& r = run();
    r.hasFonts = true;
    if (!r.inParagraph) return;
    out_.copyTo(e.begin);
    std::size_t at = out_.position();
    out_.copyTo(e.end);
    // A document's font elements mostly read alike, and so are rewritten alike.
    const std::string& rewritten = fontsTag_.get(tagOf(e), scope, [&] {
      std::vector<XmlAttribute> kept;
      for (const auto& a : e.attributes) {
        if (!isThemeFontAttribute(a.name)) kept.push_back(a);
      }
      XmlElement withoutThemes{e.name,        kept,    e.declarations, e.begin,     e.end,
                               e.selfClosing, e.depth, e.parent,       e.parentMark};
      return startTag(withoutThemes, fontSettings_, scope, "w", e.selfClosing);
    });
    setFontEdit(r.fonts, at, e.end - e.begin, rewritten);
  }

  // A child of a converted run's own properties: the look it sets, and where twins go around it.
  std::optional<XmlMark> runProperty(const XmlElement& e) {
    Run& r = run();
    readRunProperty(r.direct, e);
    if (sameBytes(e.name.local, "rStyle") && isWordMl(e.name.ns)) {
      r.character = styles_.characterStyle(wordValue(e).value_or(""));
    }
    int rank = runPropertyRank(e.name);
    for (int t = 0; t < kTwins; ++t) {
      if (r.twinAt[t] == 0 && kTwinRanks[t] < rank) {
        out_.copyTo(e.begin);
        r.twinAt[t] = out_.position();
      }
      if (rank == kTwinRanks[t] && r.ownTwin[t].length == 0) {
        out_.copyTo(e.begin);
        r.ownTwin[t].at = out_.position();
        return static_cast<XmlMark>(kOwnTwin + t);
      }
    }
    return std::nullopt;
  }

  // At the end of a run's own properties everything a twin depends on is known.
  void endProperties(const XmlEnd& e) {
    Run& r = run();
    if (!r.inParagraph || r.fonts.propertiesCloseThemselves) return;
    out_.copyTo(e.begin);
    ComplexTwins twins = twinsOf(r);
    const std::optional<std::string>* sizes[kTwins] = {nullptr, nullptr, &twins.sizeCs};
    const std::optional<bool>* toggles[kTwins] = {&twins.boldCs, &twins.italicCs, nullptr};
    for (int t = 0; t < kTwins; ++t) {
      bool wanted = sizes[t] ? sizes[t]->has_value() : toggles[t]->has_value();
      if (!wanted) continue;
      std::string_view value = sizes[t] ? std::string_view(**sizes[t]) : **toggles[t] ? "" : "0";
      const std::string& markup =
          twinMarkup_[t].get(value, scope, [&] { return twinElement(t, value, ""); });
      const OutputEdit& own = r.ownTwin[t];
      if (own.length > 0) {
        r.twins.push_back({own.at, own.length, markup});
      } else {
        r.twins.push_back({r.twinAt[t] ? r.twinAt[t] : out_.position(), 0, markup});
      }
    }
  }

  ComplexTwins twinsOf(const Run& r) const {
    return styles_.twinsFor(paragraphLooks_.back(), r.character, r.direct);
  }

  std::string twinElement(int t, std::string_view value, std::string_view inherited) {
    NewElement twin = newElement(scope, inherited, WORDML_NS, kTwinNames[t], "w");
    if (value.empty()) return openTag(twin, scope, {}, "w", true);
    const AttributeSetting val[] = {{WORDML_NS, "val", value}};
    return openTag(twin, scope, val, "w", true);
  }
  std::string toggleElement(int t, bool on, std::string_view inherited = "") {
    return twinElement(t, on ? "" : "0", inherited);
  }
  // The twins in schema order, for properties written anew.
  std::string twinMarkup(const ComplexTwins& twins, std::string_view inherited) {
    std::string out;
    if (twins.boldCs) out += toggleElement(kBoldCs, *twins.boldCs, inherited);
    if (twins.italicCs) out += toggleElement(kItalicCs, *twins.italicCs, inherited);
    if (twins.sizeCs) out += twinElement(kSizeCs, *twins.sizeCs, inherited);
    return out;
  }

  void endRun() {
    Run& r = run();
    if (r.inParagraph && r.holdsText) {
      if (!r.fonts.hasProperties) {
        ComplexTwins twins = twinsOf(r);
        if (!twins.empty()) {
          NewElement props = newElement(scope, "", WORDML_NS, "rPr", "w");
          r.fonts.newProperties.with = openTag(props, scope, {}, "w", false) +
                                       newFonts(props.boundPrefix) +
                                       twinMarkup(twins, props.boundPrefix) + closeTag(props.name);
        } else {
          r.fonts.newProperties.with = newProperties_.get(scope, [&] {
            NewElement props = newElement(scope, "", WORDML_NS, "rPr", "w");
            return openTag(props, scope, {}, "w", false) + newFonts(props.boundPrefix) +
                   closeTag(props.name);
          });
        }
      }
      applyRunFontEdit(out_, r.fonts);
      for (auto& twin : r.twins) out_.patch(twin.at, twin.length, twin.with);
    }
    --openRuns_;
  }

  XmlOutput out_;
  std::string_view id_;
  std::string_view family_;
  const WordStyles& styles_;
  // Per open element named p: the look of its paragraph style.
  std::vector<const RunLook*> paragraphLooks_;
  AttributeSetting fontSettings_[4];
  ScopedMarkup newProperties_, newFonts_;
  TagMarkup<> fontsTag_;
  std::array<TagMarkup<>, kTwins> twinMarkup_;  // per twin, by its value
  // The open runs are the first openRuns_; records past them are kept for their room.
  std::vector<Run> runs_;
  std::size_t openRuns_ = 0;
  // Per open element named p: its group in groups_, or -1 when it is not a Word paragraph.
  std::vector<int> paragraphs_;
  // The open paragraphs' groups are the first openGroups_, kept for their room like the runs.
  std::vector<ParagraphTexts> groups_;
  std::size_t openGroups_ = 0;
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

FileStatus convertWordPart(std::string_view text, std::string_view id, XmlSink& sink,
                           const WordStyles& styles) {
  // Entries reach this through entryText, which has relabelled an ASCII part already.
  WordPart part(text, id, sink, styles);
  if (auto parsed = streamXml(text, fileFormat(FormatKind::Word).invalidXml, part, part.scope);
      !parsed)
    return parsed;
  return part.finish();
}

}  // namespace qarvo
