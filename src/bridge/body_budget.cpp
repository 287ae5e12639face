/*
 * Tracks bytes reserved against a shared limit: grow adds to a shared atomic count in a
 * compare-and-swap loop, and each Hold gives back what it took when destroyed.
 */
#include "bridge/body_budget.h"

#include <utility>

namespace qarvo {

BodyBudget::Hold::Hold(Hold&& other) noexcept
    : state_(std::move(other.state_)), bytes_(std::exchange(other.bytes_, 0)) {}

BodyBudget::Hold& BodyBudget::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    // gone's destructor releases this hold's old reservation before other's is taken over.
    Hold gone(std::move(*this));
    state_ = std::move(other.state_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

BodyBudget::Hold::~Hold() {
  if (state_ && bytes_) state_->held -= bytes_;
}

bool BodyBudget::grow(Hold& hold, std::size_t bytes) {
  std::size_t held = state_->held.load();
  do {
    // Written as held > limit - bytes so that the sum can never overflow.
    if (bytes > state_->limit || held > state_->limit - bytes) return false;
  } while (!state_->held.compare_exchange_weak(held, held + bytes));
  hold.state_ = state_;
  hold.bytes_ += bytes;
  return true;
}

}  // namespace qarvo
