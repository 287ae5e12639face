#include "bridge/body_pieces.h"

#include <condition_variable>

#include "bridge/body_limits.h"

namespace qarvo {

struct PartialBody {
  Bytes bytes;
  std::map<std::size_t, std::size_t> given;  // offset → length of every slot handed out
  std::size_t arrived = 0;                   // bytes of pieces read whole
  int reading = 0;                           // slots handed out and not yet reported
  bool failed = false;
  BodyPieces::Clock::time_point touched;
};

namespace {

constexpr const char* kMissingPiece = "a piece of the request body never arrived";

bool overlaps(const std::map<std::size_t, std::size_t>& given, std::size_t offset,
              std::size_t length) {
  auto next = given.lower_bound(offset);
  if (next != given.end() && next->first < offset + length) return true;
  if (next == given.begin()) return false;
  auto before = std::prev(next);
  return before->first + before->second > offset;
}

}  // namespace

BodyPieces::BodyPieces(Clock::duration idle)
    : idle_(idle), sweeper_([this](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock held(m);
        while (!stop.stop_requested()) {
          wake.wait_for(held, stop, idle_ / 4, [] { return false; });
          sweep();
        }
      }) {}

BodyPieces::~BodyPieces() {
  sweeper_.request_stop();
  if (sweeper_.joinable()) sweeper_.join();
}

std::variant<PieceSlot, std::string> BodyPieces::slotFor(const std::string& id, std::size_t offset,
                                                         std::size_t length, std::size_t total) {
  if (length == 0 || length > kMaxPieceBytes) {
    return "a request body piece must hold 1 to " + std::to_string(kMaxPieceBytes) + " bytes";
  }
  if (total > kMaxBodyBytes) {
    return "request body is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  }
  if (offset > total || length > total - offset)
    return "a request body piece lies outside its body";
  std::lock_guard guard(lock_);
  auto& body = bodies_[id];
  if (!body) {
    if (held_ + total > kMaxHeldBodyBytes) {
      bodies_.erase(id);
      return "too many request bodies are being received at once";
    }
    body = std::make_shared<PartialBody>();
    body->bytes.resize(total);
    held_ += total;
  }
  if (body->bytes.size() != total) return "a request body piece names another total length";
  if (body->failed) return kMissingPiece;
  if (overlaps(body->given, offset, length)) return "request body pieces overlap";
  body->given.emplace(offset, length);
  ++body->reading;
  body->touched = Clock::now();
  return PieceSlot{body, body->bytes.data() + offset, length};
}

void BodyPieces::arrived(const PieceSlot& slot, bool whole) {
  std::lock_guard guard(lock_);
  --slot.body->reading;
  slot.body->touched = Clock::now();
  if (whole) {
    slot.body->arrived += slot.length;
  } else {
    slot.body->failed = true;
  }
}

std::variant<Bytes, std::string> BodyPieces::take(const std::string& id, std::size_t total) {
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
    held_ -= body->bytes.size();
    if (body->failed || body->reading != 0 || body->bytes.size() != total ||
        body->arrived != total) {
      return std::string(kMissingPiece);
    }
  }
  return std::move(body->bytes);
}

void BodyPieces::clear() {
  std::lock_guard guard(lock_);
  bodies_.clear();
  held_ = 0;
}

std::size_t BodyPieces::heldBytes() {
  std::lock_guard guard(lock_);
  return held_;
}

void BodyPieces::sweep() {
  std::lock_guard guard(lock_);
  const auto now = Clock::now();
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    if (it->second->reading == 0 && now - it->second->touched > idle_) {
      held_ -= it->second->bytes.size();
      it = bodies_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qarvo
