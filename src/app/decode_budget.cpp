/*
 * Shares a byte limit among concurrent decoders. Take queues a ticket and waits for its turn; the
 * Hold it returns gives the bytes back on destruction, which wakes the waiters.
 */
#include "app/decode_budget.hpp"

#include <algorithm>

namespace app {

DecodeBudget::Hold::~Hold() {
  if (budget_) budget_->Give(bytes_);
}

std::optional<DecodeBudget::Hold> DecodeBudget::Take(std::uint64_t bytes, Deadline deadline) {
  // Such a request could never fit and would block the queue's head until its deadline.
  if (bytes > limit_) return std::nullopt;
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  // With a limit of 100 and 60 held, a taker of 50 waits, and a later taker of 10 waits behind it.
  // Subtracting avoids the overflow that held_ + bytes could cause.
  auto my_turn = [&] { return queue_.front() == ticket && bytes <= limit_ - held_; };
  bool fits = changed_.wait_until(lock, deadline, my_turn);
  // After a timeout the ticket may stand anywhere in the queue, hence the search.
  queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
  changed_.notify_all();  // the next in line may fit now
  if (!fits) return std::nullopt;
  held_ += bytes;
  return Hold(this, bytes);
}

void DecodeBudget::Give(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  changed_.notify_all();
}

std::uint64_t DecodeBudget::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

std::size_t DecodeBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace app
