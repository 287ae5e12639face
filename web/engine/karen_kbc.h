// The KarenKBC mapper: a character map plus two steps that look at the neighbouring character
// (the "==" and "++" quote pairs, and the medial ra moving behind the letter after it). Both look
// across segment boundaries, so the runs of one paragraph convert as one text while each run keeps
// its own output. convertKarenKbcSegments itself is declared in engine.h.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.h"

namespace qarvo {

// The whole text as the only segment; it cannot fail, and answers a Result as every converter does.
Result<std::u32string> convertKarenKbc(std::u32string_view text);

}  // namespace qarvo
