// Large bodies arrive in pieces, below the command layer: each piece is its own request that names
// the body, the piece's offset and the body's total length. The pieces are read straight into one
// buffer of the body's length; the command's own request then names the body and receives it
// whole, so a command always sees one body. A body that is never completed is released.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "core/host_request.h"

namespace qarvo {

// The headers a piece and the command's request carry.
inline constexpr std::string_view kBodyIdHeader = "qarvo-body-id";
inline constexpr std::string_view kBodyTotalHeader = "qarvo-body-total";
inline constexpr std::string_view kBodyOffsetHeader = "qarvo-body-offset";  // pieces only
inline constexpr std::string_view kBodyLengthHeader = "qarvo-body-length";  // pieces only

struct PartialBody;

// Where one piece goes; holding it keeps the buffer alive even if the body is given up meanwhile.
struct PieceSlot {
  std::shared_ptr<PartialBody> body;
  std::uint8_t* into = nullptr;
  std::size_t length = 0;
};

class BodyPieces {
 public:
  using Clock = std::chrono::steady_clock;
  // Releases bodies idle for longer than `idle`, checking every `idle / 4` on a thread of its own.
  explicit BodyPieces(Clock::duration idle);
  ~BodyPieces();
  BodyPieces(const BodyPieces&) = delete;
  BodyPieces& operator=(const BodyPieces&) = delete;

  // A slot for the piece at `offset` of `length` bytes in the body `id` of `total` bytes, or the
  // refusal text: a length or total over its bound, a piece that leaves the body or overlaps one
  // already given, a total that differs from the body's, or more held than the bound on all.
  std::variant<PieceSlot, std::string> slotFor(const std::string& id, std::size_t offset,
                                               std::size_t length, std::size_t total);
  // The piece has been read: `whole` when exactly its length came. A piece that failed fails its
  // body.
  void arrived(const PieceSlot& slot, bool whole);
  // The body once every byte of it has arrived, or the failure text; either way it is forgotten.
  std::variant<Bytes, std::string> take(const std::string& id, std::size_t total);
  // Forgets every body (the page that sent them is gone).
  void clear();
  // Bytes held for bodies not yet taken.
  std::size_t heldBytes();

 private:
  void sweep();

  Clock::duration idle_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<PartialBody>> bodies_;
  std::size_t held_ = 0;
  std::jthread sweeper_;
};

}  // namespace qarvo
