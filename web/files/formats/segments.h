// Converts the texts of one paragraph, group of runs or cell: for KarenKBC all in one call so
// that key pairs and the medial move work across them, for every other converter one by one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace qarvo {

// Fails as the engine's conversion fails.
Result<std::vector<std::string>> convertSegments(std::span<const std::string_view> texts,
                                                 std::string_view id);
Result<std::vector<std::string>> convertSegments(const std::vector<std::string>& texts,
                                                 std::string_view id);

}  // namespace qarvo
