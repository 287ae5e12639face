// The default window icon: the program's ICO compiled into the executable, decoded to the pixels of
// one image at the size the platform asks for. A failure only costs the window its icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qarvo {

struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // red, green, blue, alpha; rows from the top
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The icon image that best fits the requested size, as RGBA of exactly that size; nothing when the
// resource is missing or holds no usable 32-bit image. A size of 0 or less means 32. Never throws.
std::optional<WindowIcon> loadDefaultWindowIcon(int width, int height);
std::optional<WindowIcon> decodeWindowIcon(std::span<const std::uint8_t> ico, int width,
                                           int height);

}  // namespace qarvo
