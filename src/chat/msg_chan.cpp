/*
 * A queue under one mutex with two conditions, one for waiting pushers and one for waiting
 * poppers.
 */
#include "chat/msg_chan.hpp"

namespace chat {

bool MsgChan::Push(Batch batch) {
  std::unique_lock lock(mutex_);
  not_full_.wait(lock, [this] { return closed_ || batches_.size() < capacity_; });
  if (closed_) return false;
  batches_.push_back(std::move(batch));
  not_empty_.notify_one();
  return true;
}

bool MsgChan::PushNow(Batch batch) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  batches_.push_back(std::move(batch));
  not_empty_.notify_one();
  return true;
}

std::optional<Batch> MsgChan::Pop() {
  std::unique_lock lock(mutex_);
  not_empty_.wait(lock, [this] { return closed_ || !batches_.empty(); });
  // Empty after the wait can only mean closed; batches left at closing are still handed out first.
  if (batches_.empty()) return std::nullopt;
  Batch batch = std::move(batches_.front());
  batches_.pop_front();
  // After PushNow has overfilled the queue, a woken pusher may find it still full and wait again.
  not_full_.notify_one();
  return batch;
}

void MsgChan::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  not_full_.notify_all();
  not_empty_.notify_all();
}

std::size_t MsgChan::size() {
  std::lock_guard lock(mutex_);
  return batches_.size();
}

}  // namespace chat
