// A package's relationships as the file targets' checks read them, apart from the conversion's
// own reader: where a part's relationships live and what each one names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo::fuzz {

struct Relation {
  std::string id, type, target;  // target: resolved within the package unless external
  bool external = false;
};

// A relationship's target resolved against the part that holds it.
std::string resolveTarget(std::string_view part, std::string_view target);

// The relationships of `part` (parts: name -> bytes, folders left out); none when it has no
// relationship part, nothing when that part cannot be read here (nested too deep). With
// `worksheets`, each internal relationship id is also mapped to its worksheet part, or to a name
// no part has for another type: the first relationship of an id decides.
std::optional<std::vector<Relation>> relationsOf(
    const std::map<std::string, std::string>& parts, const std::string& part,
    std::map<std::string, std::string>* worksheets = nullptr);

bool typeEndsWith(const Relation& r, std::string_view tail);

}  // namespace qarvo::fuzz
