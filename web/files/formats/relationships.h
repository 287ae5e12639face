// A package's relationships: where a part's relationship part lives, the relationships it holds,
// and the attribute by which markup names one of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/xml/xml_stream.h"
#include "files/zip/zip_archive.h"

namespace qarvo {

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // the part's path inside the package, for internal targets
  bool external = false;
};

std::string relationshipsPathFor(std::string_view part);
std::string resolvePartTarget(std::string_view sourcePart, std::string_view target);
bool typeEndsWith(const Relationship& r, std::string_view tail);
// Reads the relationships of a part; a part without them has none. A relationship part that is
// not well-formed is refused with invalidXml, the message of the format that reads it.
FileResult<std::vector<Relationship>> readRelationships(
    const ZipArchive& archive, const std::map<std::string, std::size_t>& index,
    std::string_view part, InflateBudget& budget, const std::string& invalidXml);

// The relationship an element names with its r:id attribute (in kRelationshipsNs), if any.
std::optional<std::string_view> relationshipId(const XmlElement& element);

}  // namespace qarvo
