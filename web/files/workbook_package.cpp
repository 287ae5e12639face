// Relationship parts and the paths they name.
#include "files/ooxml_names.h"
#include "files/segments.h"
#include "files/workbook.h"

namespace qarvo {

// Builds the path of a part's relationships part from its folder and file name: "xl/workbook.xml"
// splits at the last slash into "xl/" and "workbook.xml", giving "xl/_rels/workbook.xml.rels"; a
// part with no slash gets "_rels/workbook.xml.rels".
std::string relationshipsPathFor(std::string_view part) {
  auto slash = part.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// Turns a relationship target into a package path. A leading slash means the package root;
// otherwise the target is relative to the source part's folder. For example, source
// "xl/worksheets/sheet1.xml" with target "../drawings/d1.xml" starts from [xl, worksheets], ".."
// pops to [xl], and the result is "xl/drawings/d1.xml".
std::string resolvePartTarget(std::string_view sourcePart, std::string_view target) {
  std::vector<std::string> segments;
  std::string_view rest = target;
  if (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
  } else {
    // With no slash in the source, rfind gives npos and npos + 1 wraps to 0, so the folder is
    // empty. Otherwise the folder ends in a slash, so find never returns npos inside this loop.
    std::string_view folder = sourcePart.substr(0, sourcePart.rfind('/') + 1);
    for (std::size_t pos = 0; pos < folder.size();) {
      auto next = folder.find('/', pos);
      segments.emplace_back(folder.substr(pos, next - pos));
      pos = next + 1;
    }
  }
  // The "<=" reads the segment after the last slash too. Empty and "." segments are dropped, and
  // ".." at the root stays at the root.
  for (std::size_t pos = 0; pos <= rest.size();) {
    auto next = rest.find('/', pos);
    if (next == std::string_view::npos) next = rest.size();
    std::string_view seg = rest.substr(pos, next - pos);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.emplace_back(seg);
    }
    pos = next + 1;
  }
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

// A type shorter than the tail cannot end with it.
bool typeEndsWith(const Relationship& r, std::string_view tail) {
  return r.type.size() >= tail.size() &&
         r.type.compare(r.type.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<Relationship> readRelationships(const ZipArchive& archive,
                                            const std::map<std::string, std::size_t>& index,
                                            std::string_view part, InflateBudget& budget) {
  std::vector<Relationship> out;
  auto it = index.find(relationshipsPathFor(part));
  // A part with no relationships part in the index has no relationships.
  if (it == index.end()) return out;
  auto xml = parseXml(entryText(readZipEntry(archive, archive.entries[it->second], budget)),
                      kWorkbookInvalidXml);
  pugi::xml_node root = xml->doc.document_element();
  for (auto r = root.first_child(); r; r = r.next_sibling()) {
    if (!isElement(r, PACKAGE_RELATIONSHIPS_NS, "Relationship")) continue;
    Relationship rel;
    rel.id = r.attribute("Id").value();
    rel.type = r.attribute("Type").value();
    rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
    // External targets are kept as written; only internal ones are resolved into package paths.
    rel.target = rel.external ? r.attribute("Target").value()
                              : resolvePartTarget(part, r.attribute("Target").value());
    out.push_back(std::move(rel));
  }
  return out;
}

}  // namespace qarvo
