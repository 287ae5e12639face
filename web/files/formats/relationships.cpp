// Relationship parts and the paths they name.
#include "files/formats/relationships.h"

#include "files/formats/entry_text.h"
#include "files/formats/ooxml_names.h"

namespace qarvo {

// The relationship part sits in a _rels folder beside the part, named after it with .rels added:
// ppt/slides/slide1.xml gives ppt/slides/_rels/slide1.xml.rels, and a name without a slash, such
// as a.xml, gives _rels/a.xml.rels.
std::string relationshipsPathFor(std::string_view part) {
  auto slash = part.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// A target starting with a slash is taken from the package root; any other starts from the source
// part's folder, split into segments, and the result has no leading slash. For
// ppt/slides/slide1.xml and ../media/image1.png the folder gives ppt and slides, the .. drops
// slides, and the result is ppt/media/image1.png.
std::string resolvePartTarget(std::string_view sourcePart, std::string_view target) {
  std::vector<std::string> segments;
  std::string_view rest = target;
  if (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
  } else {
    std::string_view folder = sourcePart.substr(0, sourcePart.rfind('/') + 1);
    for (std::size_t pos = 0; pos < folder.size();) {
      auto next = folder.find('/', pos);
      segments.emplace_back(folder.substr(pos, next - pos));
      pos = next + 1;
    }
  }
  for (std::size_t pos = 0; pos <= rest.size();) {
    auto next = rest.find('/', pos);
    if (next == std::string_view::npos) next = rest.size();
    std::string_view seg = rest.substr(pos, next - pos);
    // A .. above the root is dropped rather than failing, and empty or . segments, as from doubled
    // or trailing slashes, add nothing.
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

// The size check comes first so that the start offset of the comparison cannot wrap below zero.
bool typeEndsWith(const Relationship& r, std::string_view tail) {
  return r.type.size() >= tail.size() &&
         r.type.compare(r.type.size() - tail.size(), tail.size(), tail) == 0;
}

namespace {

// The relationships are the root's children of that name.
class RelationshipsScan : public XmlHandler {
 public:
  RelationshipsScan(std::string_view part, std::vector<Relationship>& out)
      : part_(part), out_(out) {}
  // Only Relationship elements directly under the root, in the package relationships namespace,
  // are taken. An absent attribute reads as empty, and only a TargetMode of External keeps the
  // target as written instead of resolving it against the part.
  XmlMark startElement(const XmlElement& e) override {
    if (e.depth != 2 || e.name.ns != kPackageRelationshipsNs || e.name.local != "Relationship")
      return 0;
    Relationship rel;
    rel.id = e.plain("Id").value_or("");
    rel.type = e.plain("Type").value_or("");
    rel.external = e.plain("TargetMode").value_or("") == "External";
    std::string_view target = e.plain("Target").value_or("");
    rel.target = rel.external ? std::string(target) : resolvePartTarget(part_, target);
    out_.push_back(std::move(rel));
    return 0;
  }

 private:
  std::string_view part_;
  std::vector<Relationship>& out_;
};

}  // namespace

std::optional<std::string_view> relationshipId(const XmlElement& element) {
  for (const auto& a : element.attributes) {
    if (a.name.ns == kRelationshipsNs && a.name.local == "id") return a.value;
  }
  return std::nullopt;
}

// The relationship part is found in index by its path. Reading it is charged to budget, and a read
// or parse failure is returned as the failure.
FileResult<std::vector<Relationship>> readRelationships(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    std::string_view part, InflateBudget& budget, const std::string& invalidXml) {
  std::vector<Relationship> out;
  auto it = index.find(relationshipsPathFor(part));
  if (it == index.end()) return out;
  auto text = readEntryText(archive, archive.entries[it->second], budget);
  if (!text) return std::move(text).failure();
  RelationshipsScan scan(part, out);
  NamespaceScope scope;
  if (auto parsed = streamXml(*text, invalidXml, scan, scope); !parsed)
    return std::move(parsed).failure();
  return out;
}

}  // namespace qarvo
