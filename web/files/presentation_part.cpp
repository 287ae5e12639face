// One PowerPoint part: the runs and fields of each DrawingML paragraph form groups broken by
// any other child; each group is converted together and its runs name the output family.
#include <array>
#include <vector>

#include "engine/engine.h"
#include "files/formats.h"
#include "files/ooxml_names.h"
#include "files/segments.h"
#include "files/xml_document.h"
#include "files/xml_walk.h"

namespace qarvo {
namespace {

// Later children of run properties; new font elements go before the first that follows them.
constexpr std::array<std::string_view, 8> RUN_PROPERTY_ORDER = {
    "latin", "ea", "cs", "sym", "hlinkClick", "hlinkMouseOver", "rtl", "extLst"};

int orderOf(std::string_view local) {
  for (std::size_t i = 0; i < RUN_PROPERTY_ORDER.size(); ++i) {
    if (RUN_PROPERTY_ORDER[i] == local) return static_cast<int>(i);
  }
  return -1;
}

void setDrawingRunFont(pugi::xml_node run, std::string_view family) {
  NamesIn a(run, DRAWINGML_NS);
  pugi::xml_node props = a.childElement(run, "rPr");
  if (!props) props = a.insertElement(run, run.first_child(), "rPr", "a");
  for (std::string_view name : {"latin", "ea", "cs"}) {
    pugi::xml_node font = a.childElement(props, name);
    if (!font) {
      int rank = orderOf(name);
      pugi::xml_node before;
      for (auto c = props.first_child(); c && !before; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && orderOf(localName(c)) > rank &&
            a.isElement(c, localName(c))) {
          before = c;
        }
      }
      font = a.insertElement(props, before, name, "a");
    }
    setPlainAttribute(font, "typeface", family);
  }
}

}  // namespace

bool isSelectedPresentationPart(std::string_view name) {
  if (name.size() < 8 || name.substr(0, 4) != "ppt/" || name.substr(name.size() - 4) != ".xml") {
    return false;
  }
  // The pattern's "." does not cross line breaks, nor the line and paragraph separators.
  for (char c : name) {
    if (c == '\n' || c == '\r') return false;
  }
  return name.find("\xE2\x80\xA8") == std::string_view::npos &&
         name.find("\xE2\x80\xA9") == std::string_view::npos;
}

std::string convertPresentationPart(std::string text, std::string_view id) {
  std::string source = text;
  auto converted = convertPresentationRuns(std::move(text), id);
  return converted ? std::move(*converted) : source;
}

std::optional<std::string> convertPresentationRuns(std::string text, std::string_view id) {
  auto part = parseXml(std::move(text), "The PowerPoint presentation contains invalid XML.");
  std::string_view family = outputFontFor(id);

  std::vector<std::vector<pugi::xml_node>> groups;
  // Per open element: 1 for a paragraph, 2 for a run or field directly inside one, 0 otherwise.
  struct Frame {
    int kind;
    std::size_t group;  // for paragraphs: index of the open group, npos when closed
  };
  std::vector<Frame> frames;
  constexpr std::size_t closed = static_cast<std::size_t>(-1);
  auto closeGroup = [&](Frame& p) { p.group = closed; };
  walkElements(
      part->doc,
      [&](pugi::xml_node e, std::string_view ns, std::string_view local) {
        bool inDml = ns == DRAWINGML_NS;
        int kind = 0;
        if (!frames.empty() && frames.back().kind == 1) {
          Frame& p = frames.back();
          if (inDml && (local == "r" || local == "fld")) {
            kind = 2;
          } else {
            closeGroup(p);
          }
        } else if (!frames.empty() && frames.back().kind == 2 && inDml && local == "t") {
          Frame& p = frames[frames.size() - 2];
          if (p.group == closed) {
            groups.emplace_back();
            p.group = groups.size() - 1;
          }
          groups[p.group].push_back(e);
        }
        if (inDml && local == "p") kind = 1;
        frames.push_back({kind, closed});
      },
      [&](pugi::xml_node) { frames.pop_back(); });

  if (groups.empty()) return std::nullopt;
  std::vector<std::string> texts;
  // Each text's new length, its space attribute and its run's three font elements.
  std::size_t growth = 0;
  const std::size_t perRun = 112 + 3 * family.size();
  for (const auto& group : groups) {
    texts.clear();
    for (auto t : group) texts.push_back(textContent(t));
    auto converted = convertSegments(texts, id);
    for (std::size_t i = 0; i < group.size(); ++i) {
      growth += perRun +
                (converted[i].size() > texts[i].size() ? converted[i].size() - texts[i].size() : 0);
      setTextContent(group[i], converted[i]);
      setXmlSpacePreserve(group[i]);
      setDrawingRunFont(group[i].parent(), family);
    }
  }
  return serializeXml(*part, growth);
}

}  // namespace qarvo
