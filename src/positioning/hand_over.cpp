/*
 * Passes exchanges between waiting handlers and one loop under a single mutex. Offer queues an
 * exchange and sleeps until Answer fills it or its time runs out; Take moves it from the queue to
 * the loop. Shared ownership keeps the exchange alive for the loop after its handler has left.
 */
#include "positioning/hand_over.hpp"

#include <algorithm>

namespace positioning {

std::optional<std::string> HandOver::Offer(std::int64_t id, std::chrono::milliseconds wait) {
  // Fixed before locking, so time spent waiting for the mutex counts too.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(mutex_);
  if (waiting_.size() >= max_waiting_) return std::nullopt;
  auto exchange = std::make_shared<Exchange>();
  exchange->id = id;
  waiting_.push_back(exchange);
  loop_wakes_.notify_all();
  if (handlers_wake_.wait_until(lock, deadline, [&] { return exchange->reply.has_value(); }))
    return std::move(exchange->reply);
  // Still queued means the loop never saw it and it can simply go; otherwise the loop holds it and
  // must be told through the flag.
  auto queued = std::find(waiting_.begin(), waiting_.end(), exchange);
  if (queued != waiting_.end())
    waiting_.erase(queued);
  else
    exchange->dropped = true;
  return std::nullopt;
}

std::shared_ptr<Exchange> HandOver::Take() {
  std::unique_lock lock(mutex_);
  loop_wakes_.wait(lock, [&] { return stopped_ || !waiting_.empty(); });
  if (stopped_) return nullptr;
  auto next = std::move(waiting_.front());
  waiting_.pop_front();
  return next;
}

bool HandOver::Dropped(const Exchange& exchange) const {
  std::lock_guard lock(mutex_);
  return exchange.dropped;
}

void HandOver::Answer(Exchange& exchange, std::string reply) {
  std::lock_guard lock(mutex_);
  if (exchange.dropped) return;
  exchange.reply = std::move(reply);
  // Handlers share this condition, so all are woken and each checks its own exchange.
  handlers_wake_.notify_all();
}

bool HandOver::Pause(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // Offer notifies the same condition; the predicate keeps a new exchange from cutting the pause
  // short.
  return !loop_wakes_.wait_for(lock, wait, [&] { return stopped_; });
}

void HandOver::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  loop_wakes_.notify_all();
}

bool HandOver::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

}  // namespace positioning
