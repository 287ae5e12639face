// convertViaZawgyi: fonts that store Burmese glyphs on Latin keys are first mapped character by
// character onto the Zawgyi code points that draw the same glyphs, then converted as Zawgyi.
#pragma once

#include <string>
#include <string_view>

#include "engine/tables/char_map.h"

namespace qarvo {

Result<std::u32string> convertViaZawgyi(std::u32string_view text, const CharMap& map);

Result<std::u32string> convertWinInnwa(std::u32string_view text);
Result<std::u32string> convertWwinBurmese(std::u32string_view text);

}  // namespace qarvo
