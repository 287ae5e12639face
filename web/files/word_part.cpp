// One Word part: every paragraph's texts converted together, each converted run naming the
// output family for all four character classes.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "files/formats.h"
#include "files/ooxml_names.h"
#include "files/segments.h"
#include "files/xml_document.h"
#include "files/xml_walk.h"

namespace qarvo {
namespace {

void setRunFonts(pugi::xml_node run, std::string_view family) {
  NamesIn w(run, WORDML_NS);
  pugi::xml_node props = childElementAnyNs(run, "rPr");
  if (!props) props = w.insertElement(run, run.first_child(), "rPr", "w");
  pugi::xml_node fonts = childElementAnyNs(props, "rFonts");
  if (!fonts) fonts = w.insertElement(props, props.first_child(), "rFonts", "w");
  for (const char* attr : {"ascii", "hAnsi", "eastAsia", "cs"}) {
    w.setAttribute(fonts, attr, family, "w");
  }
}

}  // namespace

bool isSelectedWordPart(std::string_view name) {
  constexpr std::string_view head = "word/", tail = ".xml";
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail) {
    return false;
  }
  std::string_view stem = name.substr(head.size(), name.size() - head.size() - tail.size());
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

std::string convertWordPart(std::string text, std::string_view id) {
  auto part = parseXml(std::move(text), "The Word document contains invalid XML.");
  std::string_view family = outputFontFor(id);

  // Texts grouped by the paragraph nearest above them; an inner (text-box) paragraph takes its
  // own texts, so each text is converted once. One list of (paragraph, text) for the whole part,
  // put in paragraph order afterwards, rather than a list per paragraph: a large part has a great
  // many paragraphs.
  std::vector<std::pair<int, pugi::xml_node>> found;
  int paragraphCount = 0;
  std::vector<int> open;  // per enclosing element named p: its paragraph, or -1 if not a w:p
  walkElements(
      part->doc,
      [&](pugi::xml_node e, std::string_view ns, std::string_view local) {
        if (local == "p") {
          if (ns == WORDML_NS) {
            open.push_back(paragraphCount++);
          } else {
            open.push_back(-1);
          }
        } else if (local == "t" && ns == WORDML_NS && !open.empty() && open.back() >= 0) {
          found.emplace_back(open.back(), e);
        }
      },
      [&](pugi::xml_node e) {
        if (localName(e) == "p") open.pop_back();
      });

  std::vector<std::string> texts;
  // Each text's new length, its space attribute and its run's font element.
  std::size_t growth = 0;
  const std::size_t perRun = 144 + 4 * family.size();
  // Texts of one paragraph keep their document order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<pugi::xml_node> texts_of;
  for (std::size_t next = 0; next < found.size();) {
    texts_of.clear();
    for (int p = found[next].first; next < found.size() && found[next].first == p; ++next) {
      texts_of.push_back(found[next].second);
    }
    texts.clear();
    for (auto t : texts_of) texts.push_back(textContent(t));
    auto converted = convertSegments(texts, id);
    for (std::size_t i = 0; i < texts_of.size(); ++i) {
      growth += perRun +
                (converted[i].size() > texts[i].size() ? converted[i].size() - texts[i].size() : 0);
      pugi::xml_node t = texts_of[i];
      setTextContent(t, converted[i]);
      setXmlSpacePreserve(t);
      if (localName(t.parent()) == "r") setRunFonts(t.parent(), family);
    }
  }
  return serializeXml(*part, growth);
}

}  // namespace qarvo
