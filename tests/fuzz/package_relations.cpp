/*
 * Locates the relationship part that belongs to a package part, reads it, and turns each
 * Relationship element into a Relation whose internal target is resolved to a package path.
 * relationsOf builds the `_rels` name, decodes the bytes through partText, parses them with
 * readXml and can also fill a worksheet map; resolveTarget does the path arithmetic on plain
 * strings.
 */
#include "package_relations.h"

#include "engine/utf.h"
#include "xml_model.h"

namespace qarvo::fuzz {

namespace {

bool startsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// A part's bytes as its text: a leading byte-order mark dropped, malformed UTF-8 replaced.
std::string partText(std::string_view bytes) {
  if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return toUtf8(fromUtf8(bytes));
}

}  // namespace

bool typeEndsWith(const Relation& r, std::string_view tail) {
  return r.type.size() >= tail.size() && r.type.substr(r.type.size() - tail.size()) == tail;
}

std::string resolveTarget(std::string_view part, std::string_view target) {
  std::vector<std::string> path;
  if (startsWith(target, "/")) {
    target.remove_prefix(1);
  } else {
    // The holding part's folder with its trailing slash: for "xl/workbook.xml" it is "xl/", giving
    // path {"xl"}; a part with no slash gives npos + 1, which wraps to 0, so the folder is empty.
    std::string_view folder = part.substr(0, part.rfind('/') + 1);
    while (!folder.empty()) {
      auto slash = folder.find('/');
      path.emplace_back(folder.substr(0, slash));
      folder.remove_prefix(slash + 1);
    }
  }
  // Worked case: part "xl/workbook.xml" with target "worksheets/../worksheets/sheet3.xml" pushes
  // worksheets, pops it, then pushes worksheets and sheet3.xml, giving "xl/worksheets/sheet3.xml".
  for (;;) {
    auto slash = target.find('/');
    std::string_view seg = target.substr(0, slash);
    if (seg == "..") {
      // A ".." at the root is dropped rather than failing, so "../a" from a root-level part gives
      // "a".
      if (!path.empty()) path.pop_back();
    } else if (!seg.empty() && seg != ".") {
      path.emplace_back(seg);
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  std::string out;
  for (const auto& s : path) out += (out.empty() ? "" : "/") + s;
  return out;
}

std::optional<std::vector<Relation>> relationsOf(const std::map<std::string, std::string>& parts,
                                                 const std::string& part,
                                                 std::map<std::string, std::string>* worksheets) {
  std::vector<Relation> out;
  auto slash = part.rfind('/');
  std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  // For "word/document.xml" this looks up "word/_rels/document.xml.rels"; an empty part name gives
  // "_rels/.rels".
  auto it = parts.find(folder + "_rels/" + file + ".rels");
  // A missing relationship part gives an empty list, unlike an unreadable one below, which gives
  // nullopt.
  if (it == parts.end()) return out;
  std::string fault;
  auto doc = readXml(partText(it->second), fault);
  if (!doc) return std::nullopt;
  const std::string ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  for (const XmlNode& root : doc->children) {
    for (const XmlNode& r : root.children) {
      if (!r.is(ns, "Relationship")) continue;
      auto get = [&](const char* n) {
        auto a = r.attributes.find(n);
        return a == r.attributes.end() ? std::string() : a->second;
      };
      // Missing attributes read as empty, and only a TargetMode of exactly "External" makes a
      // relation external.
      Relation rel{get("Id"), get("Type"), get("Target"), get("TargetMode") == "External"};
      if (!rel.external) rel.target = resolveTarget(part, rel.target);
      out.push_back(rel);
      if (worksheets && !rel.external) {
        // emplace keeps the first entry for an id; an internal target of another type maps to the
        // one-character kNameSeparator name.
        worksheets->emplace(
            rel.id, typeEndsWith(rel, "/worksheet") ? rel.target : std::string(1, kNameSeparator));
      }
    }
  }
  return out;
}

}  // namespace qarvo::fuzz
