// Whether a converter may convert a text line by line: the page converts again only the lines an
// edit touched when it may, and the whole text otherwise. This file's one export is
// convertsLineByLine.
#pragma once

#include <string_view>

#include "engine/result.h"

namespace qarvo {

// True when, for every text, converting each line on its own (lines split at U+000A, the line
// breaks left out) and joining the results with U+000A gives the conversion of the whole text.
// Decided from the converter's compiled rules and maps; false whenever that cannot be shown.
// Fails for an id the registry does not have.
Result<bool> convertsLineByLine(std::string_view id);

}  // namespace qarvo
