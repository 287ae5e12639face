// One PowerPoint part converted on its own, given back unchanged when it holds no run to convert:
// the tests' view of convertPresentationRuns.
#pragma once

#include <string>
#include <string_view>

#include "files/formats/formats.h"

namespace qarvo {

inline std::string convertPresentationPart(std::string text, std::string_view id) {
  auto converted = convertPresentationRuns(text, id);
  return converted ? std::move(*converted) : text;
}

}  // namespace qarvo
