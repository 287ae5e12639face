// Reading the styles part for size, bold and italic, and the complex-script twins a converted run
// needs. Bold and italic are toggles: in a style, "on" flips what the levels below gave and "off"
// leaves it; on the run itself a value is what it says.
#include "files/formats/word_styles.h"

#include <vector>

#include "files/file_error.h"
#include "files/formats/ooxml_names.h"
#include "files/xml/same_bytes.h"

namespace qarvo {
namespace {

bool onOff(std::optional<std::string_view> value) {
  return !value || *value == "1" || *value == "true" || *value == "on";
}

class StylesScan : public XmlHandler {
 public:
  XmlMark startElement(const XmlElement& e) override {
    if (e.name.ns != WORDML_NS) return kOther;
    std::string_view local = e.name.local;
    if (e.depth == 2 && local == "docDefaults") return kDocDefaults;
    if (e.parentMark == kDocDefaults && local == "rPrDefault") return kRunDefault;
    if (e.parentMark == kRunDefault && local == "rPr") return kDefaultProperties;
    if (e.parentMark == kDefaultProperties) readRunProperty(defaults, e);
    if (e.depth == 2 && local == "style") return startStyle(e);
    if (e.parentMark == kStyle && local == "basedOn") {
      current_->basedOn = wordValue(e).value_or("");
    } else if (e.parentMark == kStyle && local == "rPr") {
      return kStyleProperties;
    } else if (e.parentMark == kStyleProperties) {
      readRunProperty(current_->look, e);
    }
    return kOther;
  }

  std::unordered_map<std::string, WordStyles::Style> styles;
  RunLook defaults;
  std::string defaultParagraph, defaultCharacter;

 private:
  enum Mark : XmlMark {
    kOther,
    kDocDefaults,
    kRunDefault,
    kDefaultProperties,
    kStyle,
    kStyleProperties
  };

  XmlMark startStyle(const XmlElement& e) {
    std::string id(attribute(e, "styleId").value_or(""));
    std::string_view type = attribute(e, "type").value_or("paragraph");
    auto [it, added] = styles.try_emplace(id);
    // A second style of the same id is not the one a reader finds.
    current_ = added ? &it->second : &ignored_;
    if (added && attribute(e, "default") && onOff(attribute(e, "default"))) {
      std::string& kind = type == "paragraph"   ? defaultParagraph
                          : type == "character" ? defaultCharacter
                                                : ignoredDefault_;
      if (kind.empty()) kind = id;
    }
    return kStyle;
  }

  static std::optional<std::string_view> attribute(const XmlElement& e, std::string_view local) {
    for (const auto& a : e.attributes) {
      if (a.name.ns == WORDML_NS && a.name.local == local) return a.value;
    }
    return std::nullopt;
  }

  WordStyles::Style* current_ = nullptr;
  WordStyles::Style ignored_;
  std::string ignoredDefault_;
};

template <class Field>
void fillFrom(Field& into, const Field& from) {
  if (!into) into = from;
}

void fillLook(RunLook& into, const RunLook& from) {
  fillFrom(into.size, from.size);
  fillFrom(into.sizeCs, from.sizeCs);
  fillFrom(into.bold, from.bold);
  fillFrom(into.boldCs, from.boldCs);
  fillFrom(into.italic, from.italic);
  fillFrom(into.italicCs, from.italicCs);
}

}  // namespace

std::optional<std::string_view> wordValue(const XmlElement& e) {
  for (const auto& a : e.attributes) {
    if (sameBytes(a.name.local, "val") && sameBytes(a.name.ns, WORDML_NS)) return a.value;
  }
  return std::nullopt;
}

// Asked for every property of every run: names are told apart by their length first.
void readRunProperty(RunLook& look, const XmlElement& e) {
  std::string_view local = e.name.local;
  if (local.size() > 4 || !sameBytes(e.name.ns, WORDML_NS)) return;
  bool size = sameBytes(local, "sz"), sizeCs = !size && sameBytes(local, "szCs");
  if (size || sizeCs) {
    auto value = wordValue(e);
    if (value && !value->empty()) (size ? look.size : look.sizeCs) = std::string(*value);
    return;
  }
  std::optional<bool>* toggle = sameBytes(local, "b")     ? &look.bold
                                : sameBytes(local, "bCs") ? &look.boldCs
                                : sameBytes(local, "i")   ? &look.italic
                                : sameBytes(local, "iCs") ? &look.italicCs
                                                          : nullptr;
  if (toggle) *toggle = onOff(wordValue(e));
}

WordStyles WordStyles::read(std::string_view stylesText) {
  WordStyles out;
  StylesScan scan;
  NamespaceScope scope;
  if (!streamXml(stylesText, "", scan, scope)) return out;
  out.defaults_ = scan.defaults;
  out.defaultParagraph_ = scan.defaultParagraph;
  out.defaultCharacter_ = scan.defaultCharacter;
  // Each style is folded once: a chain is walked up to a style already folded or a missing one,
  // then folded back down, each style on it kept. A chain that loops (or runs longer than any
  // document nests) ends where it would repeat, and only the style it started from is kept, so
  // that every style of a loop sees the loop from itself.
  constexpr std::size_t kLongestChain = 256;
  std::vector<const std::string*> chain;
  std::unordered_map<std::string_view, bool> onChain;
  for (const auto& entry : scan.styles) {
    if (out.resolved_.count(entry.first)) continue;
    chain.clear();
    onChain.clear();
    const RunLook* below = nullptr;
    bool ended = false;
    for (auto it = scan.styles.find(entry.first); it != scan.styles.end();
         it = scan.styles.find(it->second.basedOn)) {
      if (auto done = out.resolved_.find(it->first); done != out.resolved_.end()) {
        below = &done->second;
        break;
      }
      if (chain.size() == kLongestChain || !onChain.emplace(it->first, true).second) {
        ended = true;
        break;
      }
      chain.push_back(&it->first);
    }
    if (ended) {
      RunLook look;
      for (const auto* id : chain) fillLook(look, scan.styles.at(*id).look);
      out.resolved_.emplace(entry.first, look);
      continue;
    }
    for (auto k = chain.rbegin(); k != chain.rend(); ++k) {
      RunLook look = scan.styles.at(**k).look;
      if (below) fillLook(look, *below);
      below = &out.resolved_.emplace(**k, look).first->second;
    }
  }
  out.defaultParagraphLook_ = out.find(out.defaultParagraph_, nullptr);
  out.defaultCharacterLook_ = out.find(out.defaultCharacter_, nullptr);
  return out;
}

const RunLook* WordStyles::find(std::string_view id, const RunLook* fallback) const {
  if (id.empty() || resolved_.empty()) return fallback;
  auto it = resolved_.find(std::string(id));
  return it == resolved_.end() ? fallback : &it->second;
}

const RunLook* WordStyles::paragraphStyle(std::string_view id) const {
  return find(id, defaultParagraphLook_);
}

const RunLook* WordStyles::characterStyle(std::string_view id) const {
  return find(id, defaultCharacterLook_);
}

ComplexTwins WordStyles::twinsFor(const RunLook* paragraph, const RunLook* character,
                                  const RunLook& direct) const {
  auto toggle = [&](std::optional<bool> RunLook::*field) {
    bool on = (defaults_.*field).value_or(false);
    if (paragraph && (paragraph->*field).value_or(false)) on = !on;
    if (character && (character->*field).value_or(false)) on = !on;
    return (direct.*field).value_or(on);
  };
  auto size = [&](std::optional<std::string> RunLook::*field) -> const std::optional<std::string>& {
    if (direct.*field) return direct.*field;
    if (character && character->*field) return character->*field;
    if (paragraph && paragraph->*field) return paragraph->*field;
    return defaults_.*field;
  };
  ComplexTwins twins;
  if (bool b = toggle(&RunLook::bold); b != toggle(&RunLook::boldCs)) twins.boldCs = b;
  if (bool i = toggle(&RunLook::italic); i != toggle(&RunLook::italicCs)) twins.italicCs = i;
  const auto& sz = size(&RunLook::size);
  if (sz && sz != size(&RunLook::sizeCs)) twins.sizeCs = sz;
  return twins;
}

}  // namespace qarvo
