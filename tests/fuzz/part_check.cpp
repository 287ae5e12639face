/*
 * Checks a converted Word or PowerPoint part against its source by predicting each change the
 * conversion may make and requiring everything else to read back unchanged. checkConvertedPart
 * parses the source and gathers its text elements into groups with collectWord or collectDrawing.
 * It converts each group with the engine into Expected, and only then marks the runs that hold a
 * converted text with collectRuns, which reads Expected::converted. It then parses the output and
 * walks both trees in step through compare, which hands converted texts to compareText and marked
 * runs to compareRun. Every mismatch goes through differs, which does not return, so the first
 * difference ends the check.
 */
#include "part_check.h"

#include <array>
#include <map>
#include <set>
#include <vector>

#include "engine/engine.h"
#include "engine/utf.h"
#include "fuzz_input.h"
#include "xml_model.h"

namespace qarvo::fuzz {

namespace {

constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

// Theme font attributes that a converted run's fonts lose: they would otherwise win over the
// family we name.
constexpr std::array<std::string_view, 4> kThemeAttributes = {"asciiTheme", "hAnsiTheme",
                                                              "eastAsiaTheme", "cstheme"};
constexpr std::array<std::string_view, 4> kWordFontAttributes = {"ascii", "hAnsi", "eastAsia",
                                                                 "cs"};
// The first three entries are the font elements a converted DrawingML run must carry, and their
// indices are the font slots in compareDrawingProperties; the later ranks decide which existing
// children a missing font must precede.
constexpr std::array<std::string_view, 8> kRunPropertyOrder = {
    "latin", "ea", "cs", "sym", "hlinkClick", "hlinkMouseOver", "rtl", "extLst"};

// Unlisted names get -1, which never ranks after any font slot.
int rankOf(std::string_view local) {
  for (std::size_t i = 0; i < kRunPropertyOrder.size(); ++i) {
    if (kRunPropertyOrder[i] == local) return static_cast<int>(i);
  }
  return -1;
}

// The texts of one paragraph or group, converted together.
struct Group {
  std::vector<const XmlNode*> texts;
};

// Everything the comparison needs, filled in before the output is read; its pointers address nodes
// of the parsed source tree, which must outlive it.
struct Expected {
  PartKind kind;
  std::string family;
  std::map<const XmlNode*, std::string> converted;  // text element -> its new content
  std::set<const XmlNode*> fontRuns;                // runs that name the family
  // Prefixed to each failure message.
  std::string part;
};

void convertGroup(const Group& g, std::string_view id, Expected& x) {
  if (g.texts.empty()) return;
  std::vector<std::u32string> sources;
  for (const XmlNode* t : g.texts) sources.push_back(fromUtf8(t->allText()));
  std::vector<std::u32string> out;
  // Only karenkbc converts a group's segments together, because its pairs may span run boundaries;
  // any other id converts each text alone.
  if (id == "karenkbc") {
    out = convertKarenKbcSegments(sources);
  } else {
    for (const auto& s : sources) out.push_back(*convertText(s, id));
  }
  // One output per source keeps index i pointing back at g.texts[i].
  require(out.size() == sources.size(), "one converted text per source text");
  for (std::size_t i = 0; i < out.size(); ++i) x.converted[g.texts[i]] = toUtf8(out[i]);
}

// Word: every w:t whose nearest ancestor named p is a Word paragraph belongs to that paragraph.
void collectWord(const XmlNode& n, Group* paragraph, std::vector<Group>& groups) {
  for (const XmlNode& c : n.children) {
    if (!c.element()) continue;
    if (c.is(kWordNs, "t") && paragraph) {
      paragraph->texts.push_back(&c);
      continue;  // its content is replaced whole
    }
    // A Word paragraph opens its own group, which is pushed after its descendants, so a paragraph
    // nested in a text box enters groups before the paragraph around it.
    if (c.local == "p" && c.ns == kWordNs) {
      Group mine;
      collectWord(c, &mine, groups);
      groups.push_back(std::move(mine));
    } else {
      // Any other element named p hides the paragraph above it, so a w:t below it joins no group,
      // just as a w:t outside every Word paragraph is ignored.
      collectWord(c, c.local == "p" ? nullptr : paragraph, groups);
    }
  }
}

// PowerPoint: each DrawingML paragraph's consecutive runs and fields form groups.
void collectDrawing(const XmlNode& n, std::vector<Group>& groups, std::set<const XmlNode*>& texts) {
  for (const XmlNode& c : n.children) {
    if (!c.element()) continue;
    if (c.is(kDrawingNs, "p")) {
      Group open;
      for (const XmlNode& child : c.children) {
        if (!child.element()) continue;
        // Fields extend the open group just as runs do, so KarenKBC pairs can cross a field.
        if (child.is(kDrawingNs, "r") || child.is(kDrawingNs, "fld")) {
          for (const XmlNode& t : child.children) {
            if (t.is(kDrawingNs, "t")) {
              open.texts.push_back(&t);
              texts.insert(&t);
            }
          }
        } else if (!open.texts.empty()) {
          groups.push_back(std::move(open));
          open = {};
        }
      }
      if (!open.texts.empty()) groups.push_back(std::move(open));
    }
    // Paragraphs nest inside other elements anywhere, but never inside a converted text.
    if (!texts.count(&c)) collectDrawing(c, groups, texts);
  }
}

void compare(const XmlNode& s, const XmlNode& o, const Expected& x);

// Never returns, so callers carry on as though the check passed; every message names the part.
[[noreturn]] void differs(const Expected& x, const std::string& what) {
  broken(x.part + ": " + what);
}

std::string where(const XmlNode& n) { return "<" + shown(n.local) + ">"; }

void sameAttributes(const XmlNode& s, const XmlNode& o, const Expected& x) {
  if (s.attributes != o.attributes) differs(x, "attributes changed on " + where(s));
}

// The first oFrom output children are skipped as already checked; for example, a source run with
// two children and oFrom 1 needs three output children.
void compareChildren(const std::vector<XmlNode>& s, std::size_t sFrom,
                     const std::vector<XmlNode>& o, std::size_t oFrom, const XmlNode& parent,
                     const Expected& x) {
  if (s.size() - sFrom != o.size() - oFrom) {
    differs(x, "children added or lost in " + where(parent));
  }
  for (std::size_t i = 0; i < s.size() - sFrom; ++i) compare(s[sFrom + i], o[oFrom + i], x);
}

// A freshly made element must have the exact name, exactly these attributes and no children.
bool isNewElement(const XmlNode& o, std::string_view ns, std::string_view local,
                  const std::map<std::string, std::string>& attributes) {
  return o.is(ns, local) && o.attributes == attributes && o.children.empty();
}

std::map<std::string, std::string> wordFonts(const std::string& family) {
  std::map<std::string, std::string> out;
  for (auto a : kWordFontAttributes) out[attributeName(kWordNs, a)] = family;
  return out;
}

std::map<std::string, std::string> typeface(const std::string& family) {
  return {{"typeface", family}};
}

// A converted text element: its attributes with xml:space preserve, its content the new text.
void compareText(const XmlNode& s, const XmlNode& o, const std::string& text, const Expected& x) {
  auto attributes = s.attributes;
  attributes[attributeName(kXmlNs, "space")] = "preserve";
  if (o.attributes != attributes) differs(x, "a converted text's attributes are wrong");
  bool empty = o.children.empty();
  bool one = o.children.size() == 1 && o.children[0].kind == XmlNode::Kind::Text;
  if (!(text.empty() ? empty : one && o.children[0].text == text)) {
    differs(x, "a text is not the engine's conversion of its source: " + shown(s.allText()) +
                   " gave " + shown(o.allText()) + ", expected " + shown(text));
  }
}

// Family attributes are set or overwritten and theme attributes removed; others, such as w:hint,
// must stay as they were.
void compareWordFonts(const XmlNode& s, const XmlNode& o, const Expected& x) {
  auto expected = s.attributes;
  for (auto a : kWordFontAttributes) expected[attributeName(kWordNs, a)] = x.family;
  for (auto a : kThemeAttributes) expected.erase(attributeName(kWordNs, a));
  if (o.attributes != expected) differs(x, "a converted run's fonts are wrong");
  compareChildren(s.children, 0, o.children, 0, s, x);
}

// The complex-script twins of size, bold and italic a converted run may gain or have rewritten:
// set on the run itself, each twin says what its base says.
constexpr std::string_view kTwins[][2] = {{"b", "bCs"}, {"i", "iCs"}, {"sz", "szCs"}};

// Only the complex-script names count as twins; the bases b, i and sz are compared like any other
// child.
bool isTwin(const XmlNode& n) {
  if (!n.element() || n.ns != kWordNs) return false;
  for (const auto& t : kTwins) {
    if (n.local == t[1]) return true;
  }
  return false;
}

// Toggles compare by meaning: a missing or empty val, "1", "true" and "on" read as "on" and
// anything else as "off", so <w:b/> matches <w:bCs w:val="true"/>; sz is compared literally.
std::string wordValue(const XmlNode& n, bool toggle) {
  auto it = n.attributes.find(attributeName(kWordNs, "val"));
  std::string v = it == n.attributes.end() ? "" : it->second;
  if (!toggle) return v;
  return v.empty() || v == "1" || v == "true" || v == "on" ? "on" : "off";
}

// The base is the first match in the source, and the twin is the first match in the output.
void compareTwins(const XmlNode& s, const XmlNode& o, const Expected& x) {
  for (const auto& t : kTwins) {
    const XmlNode *base = nullptr, *twin = nullptr;
    for (const XmlNode& c : s.children) {
      if (!base && c.element() && c.ns == kWordNs && c.local == t[0]) base = &c;
    }
    for (const XmlNode& c : o.children) {
      if (!twin && c.element() && c.ns == kWordNs && c.local == t[1]) twin = &c;
    }
    bool toggle = t[0] != std::string_view("sz");
    // A missing base, or an sz without a val, asks nothing of the twin.
    if (!base || (!toggle && wordValue(*base, false).empty())) continue;
    if (!twin || wordValue(*twin, toggle) != wordValue(*base, toggle))
      differs(x, "a converted run's " + std::string(t[1]) + " does not say what its " +
                     std::string(t[0]) + " says");
  }
}

// Returns a copy without twin children, so twins that were added or rewritten do not shift the
// positions of the remaining children.
XmlNode withoutTwins(const XmlNode& n) {
  XmlNode out = n;
  out.children.clear();
  for (const XmlNode& c : n.children) {
    if (!isTwin(c)) out.children.push_back(c);
  }
  return out;
}

// The run's properties (first child named rPr) gain their fonts (first child named rFonts) and
// the twins above; all else stays.
void compareWordProperties(const XmlNode& source, const XmlNode& output, const Expected& x) {
  compareTwins(source, output, x);
  // Twins leave both sides after compareTwins, so a twin the source already had is checked only
  // there.
  XmlNode s = withoutTwins(source), o = withoutTwins(output);
  sameAttributes(s, o, x);
  // Existing fonts are matched by local name in any namespace, while a made one must be w:rFonts.
  const XmlNode* fonts = nullptr;
  for (const XmlNode& c : s.children) {
    if (c.element() && c.local == "rFonts") {
      fonts = &c;
      break;
    }
  }
  // Without rFonts, the output's first remaining child must be a fresh w:rFonts naming the family
  // four times, and the rest line up one place later.
  if (!fonts) {
    if (o.children.empty() || !isNewElement(o.children[0], kWordNs, "rFonts", wordFonts(x.family)))
      differs(x, "a converted run's properties did not gain its fonts first");
    compareChildren(s.children, 0, o.children, 1, s, x);
    return;
  }
  // With rFonts present, the children pair one to one, and rFonts must keep its place and
  // namespace.
  if (s.children.size() != o.children.size()) differs(x, "a converted run's properties changed");
  for (std::size_t i = 0; i < s.children.size(); ++i) {
    if (&s.children[i] == fonts) {
      if (!o.children[i].element() || o.children[i].local != "rFonts" ||
          o.children[i].ns != fonts->ns)
        differs(x, "a converted run's fonts moved");
      compareWordFonts(*fonts, o.children[i], x);
    } else {
      compare(s.children[i], o.children[i], x);
    }
  }
}

// DrawingML properties: the three font elements set, the missing ones placed by the order.
void compareDrawingProperties(const XmlNode& s, const XmlNode& o, const Expected& x) {
  sameAttributes(s, o, x);
  // existing[i] is the first source child in font slot i (latin, ea, cs), and before[i] is the
  // first DrawingML child ranked after slot i; a missing slot-i font goes just before that child.
  std::array<const XmlNode*, 3> existing{};
  std::array<const XmlNode*, 3> before{};  // where a missing one goes; null: at the end
  for (const XmlNode& c : s.children) {
    if (!c.element() || c.ns != kDrawingNs) continue;
    int rank = rankOf(c.local);
    if (rank >= 0 && rank < 3 && !existing[rank]) existing[rank] = &c;
    for (int i = 0; i < 3; ++i) {
      if (!before[i] && rank > i) before[i] = &c;
    }
  }
  // The expected children: source children, with the new fonts where they go.
  struct Slot {
    const XmlNode* source;  // null: a new font element
    int font;               // for a new one, or for an existing font element: which; else -1
  };
  std::vector<Slot> slots;
  auto placeNew = [&](const XmlNode* at) {
    for (int i = 0; i < 3; ++i) {
      if (!existing[i] && before[i] == at) slots.push_back({nullptr, i});
    }
  };
  // Worked case: children ln, solidFill and hlinkClick rank -1, -1 and 4, so before[0..2] all
  // point at hlinkClick and latin, ea and cs are expected just before it, in that order; with only
  // cs present, latin and ea go before cs.
  for (const XmlNode& c : s.children) {
    placeNew(&c);
    int font = -1;
    for (int i = 0; i < 3; ++i) {
      if (existing[i] == &c) font = i;
    }
    slots.push_back({&c, font});
  }
  // Missing fonts with no later-ranked child go last.
  placeNew(nullptr);
  if (slots.size() != o.children.size()) {
    differs(x, "a converted run's properties did not gain exactly its missing fonts");
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const XmlNode& out = o.children[i];
    const Slot& slot = slots[i];
    if (!slot.source) {
      if (!isNewElement(out, kDrawingNs, kRunPropertyOrder[slot.font], typeface(x.family)))
        differs(x, "a new font element is missing or misplaced in a converted run");
    } else if (slot.font >= 0) {
      if (!out.is(kDrawingNs, kRunPropertyOrder[slot.font]))
        differs(x, "a converted run's font element moved");
      // An existing font keeps its other attributes, such as panose, and its children; only
      // typeface becomes the family.
      auto attributes = slot.source->attributes;
      attributes["typeface"] = x.family;
      if (out.attributes != attributes) differs(x, "a converted run's font is wrong");
      compareChildren(slot.source->children, 0, out.children, 0, *slot.source, x);
    } else {
      compare(*slot.source, out, x);
    }
  }
}

// A run that holds a converted text: its properties are found (first child named so) or made
// as its first child.
void compareRun(const XmlNode& s, const XmlNode& o, const Expected& x) {
  sameAttributes(s, o, x);
  bool word = x.kind == PartKind::Word;
  const XmlNode* props = nullptr;
  for (const XmlNode& c : s.children) {
    // A Word run takes rPr from any namespace, while a DrawingML run takes only a:rPr.
    if (c.element() && c.local == "rPr" && (word || c.ns == kDrawingNs)) {
      props = &c;
      break;
    }
  }
  if (!props) {
    bool made = false;
    if (!o.children.empty()) {
      const XmlNode& p = o.children[0];
      if (word) {
        // The fonts, then the twins the run's styles call for.
        XmlNode bare = withoutTwins(p);
        // Made Word properties must hold a fresh w:rFonts first and nothing else but twins.
        made = p.is(kWordNs, "rPr") && p.attributes.empty() && bare.children.size() == 1 &&
               isNewElement(p.children[0], kWordNs, "rFonts", wordFonts(x.family));
      } else {
        // Made DrawingML properties must hold exactly latin, ea and cs, each naming only the
        // family.
        made = p.is(kDrawingNs, "rPr") && p.attributes.empty() && p.children.size() == 3;
        for (int i = 0; made && i < 3; ++i) {
          made = isNewElement(p.children[i], kDrawingNs, kRunPropertyOrder[i], typeface(x.family));
        }
      }
    }
    if (!made) differs(x, "a converted run without properties did not gain them first");
    // The made properties are skipped, and the source's children follow them one to one.
    compareChildren(s.children, 0, o.children, 1, s, x);
    return;
  }
  if (s.children.size() != o.children.size()) differs(x, "children of a converted run changed");
  for (std::size_t i = 0; i < s.children.size(); ++i) {
    const XmlNode& sc = s.children[i];
    const XmlNode& oc = o.children[i];
    if (&sc != props) {
      compare(sc, oc, x);
      continue;
    }
    // Existing properties must keep their position and name.
    if (!oc.element() || oc.ns != sc.ns || oc.local != sc.local) {
      differs(x, "a converted run's properties moved");
    }
    if (word) {
      compareWordProperties(sc, oc, x);
    } else {
      compareDrawingProperties(sc, oc, x);
    }
  }
}

void compare(const XmlNode& s, const XmlNode& o, const Expected& x) {
  if (s.kind != o.kind) differs(x, "markup changed kind beside " + where(s));
  // Text, comments and instructions compare by content alone.
  if (s.kind == XmlNode::Kind::Text || s.kind == XmlNode::Kind::Comment ||
      s.kind == XmlNode::Kind::Instruction) {
    if (s.text != o.text) {
      differs(x, "text outside the converted texts changed: " + shown(s.text) + " became " +
                     shown(o.text));
    }
    return;
  }
  if (s.kind == XmlNode::Kind::Element && (s.ns != o.ns || s.local != o.local)) {
    differs(x, "an element changed its name: " + where(s) + " became " + where(o));
  }
  // The lookup is by source node address, so only nodes of this source tree match.
  if (auto it = x.converted.find(&s); it != x.converted.end()) {
    compareText(s, o, it->second, x);
    return;
  }
  if (x.fontRuns.count(&s)) {
    compareRun(s, o, x);
    return;
  }
  sameAttributes(s, o, x);
  compareChildren(s.children, 0, o.children, 0, s, x);
}

// The runs whose direct child is a converted text.
void collectRuns(const XmlNode& n, Expected& x) {
  for (const XmlNode& c : n.children) {
    if (!c.element()) continue;
    // A Word run is any element named r, whatever its namespace; a DrawingML run is a:r or a:fld,
    // as in collectDrawing.
    bool run = x.kind == PartKind::Word ? c.local == "r"
                                        : c.is(kDrawingNs, "r") || c.is(kDrawingNs, "fld");
    if (run) {
      for (const XmlNode& t : c.children) {
        if (x.converted.count(&t)) x.fontRuns.insert(&c);
      }
    }
    // Converted texts are not descended, just as the collectors do not descend into them.
    if (!x.converted.count(&c)) collectRuns(c, x);
  }
}

}  // namespace

PartVerdict checkConvertedPart(PartKind kind, std::string_view source, std::string_view output,
                               std::string_view id, const std::string& part) {
  PartVerdict verdict;
  std::string fault;
  auto s = readXml(source, fault);
  if (!s) {
    // A source too deep for the reader returns with checked and holdsTexts both false; any other
    // parse failure is treated as broken.
    if (fault == "too deep") return verdict;
    broken(part + ": a part that is not well-formed XML converted: " + fault);
  }
  // The family every converted run must name comes from outputFontFor(id).
  Expected x{kind, std::string(outputFontFor(id)), {}, {}, part};
  std::vector<Group> groups;
  if (kind == PartKind::Word) {
    collectWord(*s, nullptr, groups);
  } else {
    std::set<const XmlNode*> texts;
    collectDrawing(*s, groups, texts);
  }
  for (const Group& g : groups) {
    convertGroup(g, id, x);
    // A Word paragraph with no w:t forms an empty group, which does not count.
    verdict.holdsTexts = verdict.holdsTexts || !g.texts.empty();
  }
  collectRuns(*s, x);
  // A failure to read the output is always treated as broken; unlike the source, it has no
  // too-deep exemption.
  auto o = readXml(output, fault, 1 << 30);
  if (!o) broken(part + ": a converted part is not well-formed XML: " + fault);
  compare(*s, *o, x);
  verdict.checked = true;
  return verdict;
}

}  // namespace qarvo::fuzz
