// String items streamed through: runs and texts found as they open, every change patched in
// when the item closes.
#include "files/formats/excel/string_item.h"

#include "engine/engine.h"
#include "files/formats/ooxml_names.h"
#include "files/formats/segments.h"
#include "files/xml/xml_namespaces.h"

namespace qarvo {
namespace {

// True when the stored text starts or ends with a space, tab, CR or LF, or holds a newline
// anywhere. Then the text tag must carry xml:space="preserve". For example, " a" and "a\nb" give
// true, "a b" gives false, and an empty text gives false.
bool needsPreserve(std::string_view s) {
  if (s.empty()) return false;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return space(s.front()) || space(s.back()) || s.find('\n') != std::string_view::npos;
}

// The one attribute added to a text's start tag when patchText finds that needsPreserve holds for
// the stored text.
constexpr AttributeSetting kPreserve[] = {{XML_NS, "space", "preserve"}};

}  // namespace

// Resets every per-item field so one StringItem serves item after item. Only pointers to out and
// scope are kept, so both must outlive the item's events.
XmlMark StringItem::begin(XmlOutput& out, const NamespaceScope& scope) {
  out_ = &out;
  scope_ = &scope;
  runs_.clear();
  plain_ = Text();
  collecting_ = nullptr;
  return kItem;
}

// An rFont element in the SpreadsheetML namespace whose val is the output family. `inherited` goes
// to newElement: it is the prefix that an enclosing new element bound, or empty when the rFont
// goes inside a source rPr.
std::string StringItem::newFont(std::string_view inherited) const {
  NewElement font = newElement(*scope_, inherited, kSpreadsheetMlNs, "rFont", "x");
  const AttributeSetting val[] = {{"", "val", family_}};
  return openTag(font, *scope_, val, "x", true);
}

// Anything nested in a text element answers kText, so its character events still reach
// collecting_. A run, then its rPr, then that rPr's rFont or scheme are recognised in turn by the
// parent marks handed back earlier.
XmlMark StringItem::startElement(const XmlElement& e) {
  if (e.parentMark == kText) return kText;
  bool sml = e.name.ns == kSpreadsheetMlNs;
  std::string_view local = e.name.local;
  XmlMark parent = e.parentMark;
  bool atItem = parent == kItem;
  Mark kind = kOther;
  Text* text = nullptr;
  if (atItem && sml && local == "r") {
    kind = kRun;
    runs_.emplace_back();
    Run& r = runs_.back();
    // The rPr holding only an rFont, prepared for every run. It is recorded as the run's
    // newProperties edit.
    std::string created = newProperties_.get(*scope_, [&] {
      NewElement props = newElement(*scope_, "", kSpreadsheetMlNs, "rPr", "x");
      return openTag(props, *scope_, {}, "x", false) + newFont(props.boundPrefix) +
             closeTag(props.name);
    });
    // A self-closing <r/> has no content, so the whole tag (e.end - e.begin bytes from its start)
    // is replaced by an open tag, the new properties and a close tag.
    if (e.selfClosing) {
      // Every run names the family, even one without a text.
      out_->copyTo(e.begin);
      r.fonts.newProperties = {
          out_->position(), e.end - e.begin,
          startTag(e, {}, *scope_, "x", false) + created + closeTag(e.name.qualified())};
    } else {
      // Otherwise the properties are a zero-length insertion right after the run's start tag.
      out_->copyTo(e.end);
      r.fonts.newProperties = {out_->position(), 0, std::move(created)};
    }
  } else if (atItem && sml && local == "t" && !plain_.found) {
    text = &plain_;
  } else if (parent == kRun && sml && local == "t" && !runs_.back().text.found) {
    text = &runs_.back().text;
  } else if (parent == kRun && sml && local == "rPr" && !runs_.back().fonts.hasProperties) {
    kind = kProperties;
    Run& r = runs_.back();
    r.fonts.hasProperties = true;
    // Inside a source rPr the rFont binds no prefix of its own, hence the empty `inherited`.
    const std::string& font = newFont_.get(*scope_, [&] { return newFont(""); });
    if (e.selfClosing) {
      out_->copyTo(e.begin);
      r.fonts.propertiesCloseThemselves = true;
      r.fonts.reopenedProperties = {
          out_->position(), e.end - e.begin,
          startTag(e, {}, *scope_, "x", false) + font + closeTag(e.name.qualified())};
    } else {
      // A zero-length insertion after rPr's start tag. A source rFont met later reassigns fonts
      // and so drops this insertion.
      out_->copyTo(e.end);
      r.fonts.fonts = {{out_->position(), 0, font}};
    }
  } else if (parent == kProperties && sml && local == "scheme") {
    kind = kScheme;
    out_->copyTo(e.begin);
    // The cut starts at the scheme's start tag with an empty replacement. Its length is filled in
    // when the scheme ends.
    runs_.back().fonts.cuts.push_back({out_->position(), 0, {}});
  } else if (parent == kProperties && sml && local == "rFont" && !runs_.back().hasFont) {
    Run& r = runs_.back();
    r.hasFont = true;
    out_->copyTo(e.begin);
    const AttributeSetting val[] = {{"", "val", family_}};
    r.fonts.fonts = {
        {out_->position(), e.end - e.begin, startTag(e, val, *scope_, "x", e.selfClosing)}};
  }
  // The patch span starts at the t's own start tag. Both tag forms are built now, because whether
  // preserve is needed is known only after conversion.
  if (text) {
    text->found = true;
    out_->copyTo(e.begin);
    text->at = out_->position();
    text->open = startTag(e, {}, *scope_, "x", false);
    text->openPreserving = startTag(e, kPreserve, *scope_, "x", false);
    text->close = closeTag(e.name.qualified());
    collecting_ = text;
    return kText;
  }
  return kind;
}

void StringItem::text(std::string_view decoded, XmlMark enclosing) {
  // Character data may arrive in several events, so it is appended to the open text.
  if (enclosing == kText) collecting_->text.append(decoded);
}

// Encodes the converted text back into _xHHHH_ form with the same halves that decoding filled. It
// then replaces the whole t element, from `at` over `length`.
void StringItem::patchText(Text& t, std::string shown, const LoneHalves& halves) {
  std::string stored = encodeCellText(shown, &halves);
  std::string with = needsPreserve(stored) ? std::move(t.openPreserving) : std::move(t.open);
  appendEscapedText(with, stored);
  with += t.close;
  out_->patch(t.at, t.length, std::move(with));
}

bool StringItem::endElement(const XmlEnd& e) {
  if (e.mark == kText) {
    // An end nested inside t still has parent kText and changes nothing. Only the t's own end
    // fixes the span's length.
    if (e.parentMark != kText) {
      out_->copyTo(e.end);
      collecting_->length = out_->position() - collecting_->at;
      collecting_ = nullptr;
    }
    return false;
  }
  if (e.mark == kScheme) {
    out_->copyTo(e.end);
    auto& scheme = runs_.back().fonts.cuts.back();
    scheme.length = out_->position() - scheme.at;
  }
  if (e.mark != kItem) return false;
  // The item's own end: the texts are complete.
  LoneHalves halves;
  if (runs_.empty()) {
    if (plain_.found) {
      auto converted = convertTextUtf8(decodeCellText(plain_.text, &halves), id_);
      if (!converted) {
        out_->refuse(FileError{converted.failure().message});
        return true;
      }
      patchText(plain_, std::move(*converted), halves);
    }
  } else {
    // Runs are converted together as segments. A run without a t contributes "" so indices stay
    // aligned with runs_.
    std::vector<std::string> shown;
    shown.reserve(runs_.size());
    for (const auto& r : runs_) {
      shown.push_back(r.text.found ? decodeCellText(r.text.text, &halves) : "");
    }
    auto converted = convertSegments(shown, id_);
    // On failure the output is refused and true is still answered: the item's events end here.
    if (!converted) {
      out_->refuse(FileError{converted.failure().message});
      return true;
    }
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      Run& r = runs_[i];
      if (r.text.found) patchText(r.text, std::move((*converted)[i]), halves);
      // Font edits apply even to runs without text, so every run names the family.
      applyRunFontEdit(*out_, r.fonts);
    }
  }
  out_->settle();
  return true;
}

}  // namespace qarvo
