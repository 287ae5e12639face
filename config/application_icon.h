// The program's icon: the multi-size ICO of config/icons compiled into the executable.
#pragma once

#include <cstdint>
#include <span>

namespace qarvo {

std::span<const std::uint8_t> applicationIconResource();

}  // namespace qarvo
