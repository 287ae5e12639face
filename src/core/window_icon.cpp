// The default window icon from the program's ICO, read the way the system's icon loader does: the
// image nearest the requested size, scaled to it, as 32-bit pixels, with the AND mask standing in
// for an alpha channel that is entirely zero.
#include "core/window_icon.h"

#include <algorithm>
#include <cstring>

#include "config/application_icon.h"

namespace qarvo {

namespace {

struct IconImage {
  std::uint32_t size;  // square images only, as the program's icon has
  std::span<const std::uint8_t> data;
};

std::uint32_t u16(std::span<const std::uint8_t> b, size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t u32(std::span<const std::uint8_t> b, size_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};

// The directory's 32-bit bitmap images; compressed (PNG) images are left out.
std::vector<IconImage> bitmapImages(std::span<const std::uint8_t> ico) {
  std::vector<IconImage> images;
  if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) return images;
  std::uint32_t count = u16(ico, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    size_t at = 6 + 16 * size_t(i);
    if (at + 16 > ico.size()) break;
    std::uint32_t width = ico[at] ? ico[at] : 256, height = ico[at + 1] ? ico[at + 1] : 256;
    std::uint32_t length = u32(ico, at + 8), offset = u32(ico, at + 12);
    if (width != height || offset > ico.size() || length > ico.size() - offset) continue;
    auto data = ico.subspan(offset, length);
    if (data.size() >= 4 && std::memcmp(data.data(), kPngSignature, 4) == 0) continue;
    images.push_back({width, data});
  }
  return images;
}

// Exact size first, then the smallest larger image, then the largest smaller one.
const IconImage* nearest(const std::vector<IconImage>& images, std::uint32_t want) {
  const IconImage* best = nullptr;
  auto rank = [want](const IconImage& i) {
    return i.size >= want ? std::int64_t(i.size - want) : std::int64_t(1 << 20) + (want - i.size);
  };
  for (const IconImage& i : images) {
    if (!best || rank(i) < rank(*best)) best = &i;
  }
  return best;
}

// Colour (blue, green, red, alpha) and mask pixels, rows from the top, or nothing.
struct Bitmaps {
  std::vector<std::uint8_t> colour;
  std::vector<bool> masked;  // true where the AND mask bit is set
};

std::optional<Bitmaps> readBitmaps(const IconImage& image) {
  auto d = image.data;
  if (d.size() < 40 || u32(d, 0) < 40) return std::nullopt;
  std::uint32_t header = u32(d, 0), width = u32(d, 4), height = u32(d, 8) / 2;
  std::uint32_t bits = u16(d, 14), compression = u32(d, 16);
  if (width != image.size || height != image.size || bits != 32 || compression != 0) {
    return std::nullopt;
  }
  size_t colourRow = size_t(width) * 4, maskRow = ((size_t(width) + 31) / 32) * 4;
  if (d.size() < header + colourRow * height + maskRow * height) return std::nullopt;
  Bitmaps b;
  b.colour.resize(colourRow * height);
  b.masked.resize(size_t(width) * height);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::uint32_t from = height - 1 - row;  // stored bottom-up
    std::memcpy(&b.colour[row * colourRow], &d[header + from * colourRow], colourRow);
    size_t maskAt = header + colourRow * height + from * maskRow;
    for (std::uint32_t x = 0; x < width; ++x) {
      b.masked[size_t(row) * width + x] = (d[maskAt + x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return b;
}

}  // namespace

std::optional<WindowIcon> decodeWindowIcon(std::span<const std::uint8_t> ico, int width,
                                           int height) {
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  std::vector<IconImage> images = bitmapImages(ico);
  const IconImage* image = nearest(images, std::uint32_t(std::max(width, height)));
  if (!image) return std::nullopt;
  std::optional<Bitmaps> bitmaps = readBitmaps(*image);
  if (!bitmaps) return std::nullopt;

  // Scale to the requested size by nearest pixel, as the loader hands back that size.
  WindowIcon icon{std::vector<std::uint8_t>(size_t(width) * height * 4), std::uint32_t(width),
                  std::uint32_t(height)};
  std::vector<bool> masked(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t sx = size_t(x) * image->size / width, sy = size_t(y) * image->size / height;
      size_t from = sy * image->size + sx, to = size_t(y) * width + x;
      std::memcpy(&icon.rgba[to * 4], &bitmaps->colour[from * 4], 4);
      masked[to] = bitmaps->masked[from];
    }
  }
  bool anyAlpha = false;
  for (size_t p = 0; p < masked.size(); ++p) anyAlpha = anyAlpha || icon.rgba[p * 4 + 3] != 0;
  for (size_t p = 0; p < masked.size(); ++p) {
    std::uint8_t* px = &icon.rgba[p * 4];
    if (!anyAlpha) px[3] = masked[p] ? 0 : 255;
    std::swap(px[0], px[2]);
  }
  return icon;
}

std::optional<WindowIcon> loadDefaultWindowIcon(int width, int height) {
  // A failure here only costs the window its icon; the shell has no log output to tell.
  return decodeWindowIcon(applicationIconResource(), width, height);
}

}  // namespace qarvo
