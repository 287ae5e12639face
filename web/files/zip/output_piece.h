// A piece of a written archive, as it leaves the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarvo {

// The most a piece holds as the product writes them.
inline constexpr std::size_t kOutputPieceBytes = 4u << 20;

// A piece of a converted file: the file is its pieces joined in the order of their indices, which
// run from 0 without a gap. Pieces may be handed out in another order.
struct OutputPiece {
  std::size_t index = 0;
  std::vector<std::uint8_t> bytes;
};

}  // namespace qarvo
