// The one bound on request bodies the host holds: every byte of every body, raw or in pieces, being
// read, spooled, or waiting with its command, counts from its first byte until its command ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace qarvo {

class BodyBudget {
  struct State {
    explicit State(std::size_t bound) : limit(bound) {}
    const std::size_t limit;
    std::atomic<std::size_t> held = 0;
  };

 public:
  // A body's share of the bound; it goes back when the hold goes.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    ~Hold();
    std::size_t bytes() const { return bytes_; }

   private:
    friend class BodyBudget;
    std::shared_ptr<State> state_;
    std::size_t bytes_ = 0;
  };

  explicit BodyBudget(std::size_t limit) : state_(std::make_shared<State>(limit)) {}

  // Adds `bytes` to `hold`; false, with nothing added, when that would pass the bound.
  [[nodiscard]] bool grow(Hold& hold, std::size_t bytes);
  std::size_t held() const { return state_->held.load(); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qarvo
