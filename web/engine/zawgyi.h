// convertZawgyi: text in the Zawgyi encoding to standard Unicode order, through zawgyiRules. It is
// also the second stage of the converters whose fonts map onto Zawgyi code points.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.h"

namespace qarvo {

Result<std::u32string> convertZawgyi(std::u32string_view text);

}  // namespace qarvo
