// Turns the write command's percent-encoded `path` header into a file-system path, or the failure
// text the page receives.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace qarvo {

struct PathFailure {
  std::string text;
};

std::variant<std::string, PathFailure> writePathFromHeader(std::string_view encoded);

}  // namespace qarvo
