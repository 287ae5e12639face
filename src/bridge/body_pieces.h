// Large bodies arrive in pieces, below the command layer: each piece is its own request that names
// the body and the piece's offset, and either the body's total length (a body the page holds whole)
// or none (a body streamed while it is being made, whose length is known only at its end). Every
// piece is written at once to the body's spool file; the command's own request then names the body
// and its total and receives it whole, mapped from the spool, so a command always sees one body and
// the pieces are never joined in memory. A body that is never completed, or that the page gives up,
// is released with its spool.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "bridge/body_budget.h"
#include "core/host_request.h"

namespace qarvo {

// The headers a piece and the command's request carry.
inline constexpr std::string_view kBodyIdHeader = "qarvo-body-id";
inline constexpr std::string_view kBodyTotalHeader = "qarvo-body-total";    // absent: streamed
inline constexpr std::string_view kBodyOffsetHeader = "qarvo-body-offset";  // pieces only
inline constexpr std::string_view kBodyLengthHeader = "qarvo-body-length";  // pieces only
// A request that gives the body up: the host releases what it holds of it.
inline constexpr std::string_view kBodyDiscardHeader = "qarvo-body-discard";

struct PartialBody;

// Where one piece is read to before it goes to the spool; holding it keeps the body alive even if
// it is given up meanwhile.
struct PieceSlot {
  std::shared_ptr<PartialBody> body;
  std::shared_ptr<std::uint8_t[]> buffer;
  std::size_t offset = 0;
  std::size_t length = 0;
};

class BodyPieces {
 public:
  using Clock = std::chrono::steady_clock;
  // Releases bodies of a known total idle for longer than `idle`, checking every `idle / 4` on a
  // thread of its own; a streamed body is released only by its command, a discard or clear().
  // What every body holds counts against `budget`.
  BodyPieces(Clock::duration idle, std::shared_ptr<BodyBudget> budget);
  explicit BodyPieces(Clock::duration idle);
  ~BodyPieces();
  BodyPieces(const BodyPieces&) = delete;
  BodyPieces& operator=(const BodyPieces&) = delete;

  // A slot for the piece at `offset` of `length` bytes in the body `id` of `total` bytes (nullopt:
  // streamed), or the refusal text: a length or total over its bound, a piece that leaves the body
  // or overlaps one already given, a total that differs from the body's, a spool that cannot be
  // made, or more held than the bound allows.
  std::variant<PieceSlot, std::string> slotFor(const std::string& id, std::size_t offset,
                                               std::size_t length,
                                               std::optional<std::size_t> total);
  // The piece has been read into its slot: `whole` when exactly its length came. Answers the
  // piece's failure text, if any; a piece that failed fails its body.
  std::optional<std::string> arrived(const PieceSlot& slot, bool whole);
  // The body once every byte of it has arrived, or the failure text; either way it is forgotten.
  // The body keeps its share of the bound for as long as it is held.
  std::variant<RequestBody, std::string> take(const std::string& id, std::size_t total);
  // Gives one body up.
  void discard(const std::string& id);
  // Forgets every body (the page that sent them is gone).
  void clear();
  // Bytes of the bound held by every body, also by those taken and not yet released.
  std::size_t heldBytes();

  BodyBudget& budget() { return *budget_; }

 private:
  void sweep();

  Clock::duration idle_;
  std::shared_ptr<BodyBudget> budget_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<PartialBody>> bodies_;
  std::jthread sweeper_;
};

}  // namespace qarvo
