#include "bridge/body_pieces.h"

#include <condition_variable>

#include "bridge/body_limits.h"
#include "bridge/bridge_messages.h"
#include "bridge/spool_file.h"

namespace qarvo {

struct PartialBody {
  std::unique_ptr<SpoolFile> spool;
  std::optional<std::size_t> total;          // nullopt: streamed
  std::size_t extent = 0;                    // the end of the furthest slot handed out
  std::map<std::size_t, std::size_t> given;  // offset → length of every slot handed out
  std::size_t arrived = 0;                   // bytes of pieces read and spooled whole
  int reading = 0;                           // slots handed out and not yet reported
  bool failed = false;
  BodyPieces::Clock::time_point touched;
  BodyBudget::Hold hold;  // a fixed total from the first piece; a streamed body's pieces as given
};

namespace {

bool overlaps(const std::map<std::size_t, std::size_t>& given, std::size_t offset,
              std::size_t length) {
  auto next = given.lower_bound(offset);
  if (next != given.end() && next->first < offset + length) return true;
  if (next == given.begin()) return false;
  auto before = std::prev(next);
  return before->first + before->second > offset;
}

// What a command holds of a body taken from its spool: the mapping and the body's share of the
// bound, both until the command's request goes.
struct TakenBody {
  std::shared_ptr<PartialBody> body;
};

}  // namespace

BodyPieces::BodyPieces(Clock::duration idle, std::shared_ptr<BodyBudget> budget)
    : idle_(idle), budget_(std::move(budget)), sweeper_([this](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock held(m);
        while (!stop.stop_requested()) {
          wake.wait_for(held, stop, idle_ / 4, [] { return false; });
          sweep();
        }
      }) {}

BodyPieces::BodyPieces(Clock::duration idle)
    : BodyPieces(idle, std::make_shared<BodyBudget>(kMaxHeldBodyBytes)) {}

BodyPieces::~BodyPieces() {
  sweeper_.request_stop();
  if (sweeper_.joinable()) sweeper_.join();
}

std::variant<PieceSlot, std::string> BodyPieces::slotFor(const std::string& id, std::size_t offset,
                                                         std::size_t length,
                                                         std::optional<std::size_t> total) {
  if (length == 0 || length > kMaxPieceBytes) {
    return pieceSizeRefused(kMaxPieceBytes);
  }
  const std::size_t bound = total.value_or(kMaxBodyBytes);
  if (bound > kMaxBodyBytes || (!total && (offset > bound || length > bound - offset))) {
    return bodyTooLarge(kMaxBodyBytes);
  }
  if (offset > bound || length > bound - offset) return kPieceOutside;
  std::lock_guard guard(lock_);
  auto& body = bodies_[id];
  if (!body) {
    auto fresh = std::make_shared<PartialBody>();
    fresh->total = total;
    if (total && !budget_->grow(fresh->hold, *total)) {
      bodies_.erase(id);
      return std::string(kTooManyBodies);
    }
    auto spool = SpoolFile::create();
    if (auto* failure = std::get_if<std::string>(&spool)) {
      bodies_.erase(id);
      return *failure;
    }
    fresh->spool = std::move(std::get<std::unique_ptr<SpoolFile>>(spool));
    body = std::move(fresh);
  }
  if (body->total != total) return kPieceOtherTotal;
  if (body->failed) return kMissingPiece;
  if (overlaps(body->given, offset, length)) return kPiecesOverlap;
  if (!total && !budget_->grow(body->hold, length)) return std::string(kTooManyBodies);
  body->given.emplace(offset, length);
  body->extent = std::max(body->extent, offset + length);
  ++body->reading;
  body->touched = Clock::now();
  return PieceSlot{body, std::shared_ptr<std::uint8_t[]>(new std::uint8_t[length]), offset, length};
}

std::optional<std::string> BodyPieces::arrived(const PieceSlot& slot, bool whole) {
  std::optional<std::string> failure;
  if (!whole) {
    failure = kPieceShort;
  } else {
    failure = slot.body->spool->write(slot.offset, {slot.buffer.get(), slot.length});
  }
  std::lock_guard guard(lock_);
  --slot.body->reading;
  slot.body->touched = Clock::now();
  if (failure) {
    slot.body->failed = true;
  } else {
    slot.body->arrived += slot.length;
  }
  return failure;
}

std::variant<RequestBody, std::string> BodyPieces::take(const std::string& id, std::size_t total) {
  std::shared_ptr<PartialBody> body;
  {
    std::lock_guard guard(lock_);
    auto found = bodies_.find(id);
    if (found == bodies_.end()) {
      if (total == 0) return Bytes{};
      return std::string(kMissingPiece);
    }
    body = std::move(found->second);
    bodies_.erase(found);
    // A streamed body's pieces may lie apart: every byte sent has come when its total has.
    const bool streamed = !body->total;
    if (body->failed || body->reading != 0 || body->arrived != total ||
        (!streamed && (*body->total != total || body->extent != total))) {
      return std::string(kMissingPiece);
    }
  }
  if (body->extent != total) {
    if (auto failure = body->spool->closeGaps(body->given)) return *failure;
  }
  auto mapped = body->spool->map(total);
  if (auto* failure = std::get_if<std::string>(&mapped)) return *failure;
  const auto bytes = std::get<std::span<const std::uint8_t>>(mapped);
  return MappedBody{std::make_shared<TakenBody>(TakenBody{std::move(body)}), bytes};
}

void BodyPieces::discard(const std::string& id) {
  std::lock_guard guard(lock_);
  bodies_.erase(id);
}

void BodyPieces::clear() {
  std::lock_guard guard(lock_);
  bodies_.clear();
}

std::size_t BodyPieces::heldBytes() { return budget_->held(); }

void BodyPieces::sweep() {
  std::lock_guard guard(lock_);
  const auto now = Clock::now();
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    // A streamed body waits, whole or not, for as long as its page needs to ask where it goes
    // (the user may stay in the save dialog for minutes): it ends with its command, its discard
    // or its page, never by waiting.
    const bool streamed = !it->second->total;
    if (!streamed && it->second->reading == 0 && now - it->second->touched > idle_) {
      it = bodies_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qarvo
