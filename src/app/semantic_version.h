// A semantic version as the package information holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qarvo {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;
  std::vector<std::string> buildMetadata;
  bool operator==(const SemanticVersion&) const = default;
};

// "1.2.3", "1.2.3-rc.1+build.5"; throws std::invalid_argument otherwise.
SemanticVersion parseSemanticVersion(std::string_view text);

}  // namespace qarvo
