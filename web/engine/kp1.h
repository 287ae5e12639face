// convertKp1: East Pwo Karen text typed with the Kp1 font to Unicode, in four stages: the key
// list, the loop that puts U+1031 behind the consonant it was typed before, the reordering list
// and one last pass of the reordering list's tenth row.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.h"

namespace qarvo {

Result<std::u32string> convertKp1(std::u32string_view text);

// The second stage alone: what repeating the global replacement of
// (?<![\u1000-\u1021])\u1031([\u1000-\u1021]) by $1\u1031 until nothing matches leaves.
std::u32string placeVowelSignE(std::u32string text);

}  // namespace qarvo
