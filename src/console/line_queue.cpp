#include "console/line_queue.hpp"

#include <algorithm>
#include <utility>

namespace logging {

namespace {
constexpr std::size_t kKeptCapacity = 256 * 1024;
constexpr std::chrono::hours kLongest(24);
}  // namespace

LineQueue::LineQueue(Sink sink, DropNotice notice, LineQueueLimits limits)
    : sink_(std::move(sink)), notice_(std::move(notice)), limits_(limits) {}

LineQueue::~LineQueue() { Stop(kLongest); }

void LineQueue::Start() {
  std::lock_guard lock(mu_);
  if (started_) return;
  stop_ = false;
  thread_ = std::thread(&LineQueue::Run, this);
  started_ = true;
}

bool LineQueue::Stop(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  if (!started_) return true;
  started_ = false;
  stop_ = true;
  wake_.notify_one();
  bool drained = WaitUntilWritten(lock, pushed_, limit);
  lock.unlock();
  if (drained)
    thread_.join();
  else
    thread_.detach();
  return drained;
}

bool LineQueue::Flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return WaitUntilWritten(lock, pushed_, limit);
}

bool LineQueue::Push(std::string_view lines) {
  if (lines.empty()) return true;
  if (started_.load(std::memory_order_relaxed)) {
    std::unique_lock lock(mu_);
    if (started_) return Append(lock, lines);
  }
  Deliver(lines);
  return true;
}

bool LineQueue::Append(std::unique_lock<std::mutex>& lock, std::string_view lines) {
  if (!Fits(lines.size()) && !WaitForRoom(lock, lines.size())) {
    dropped_ += static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
    return false;
  }
  if (!started_) {  // stopped while this caller waited for room
    lock.unlock();
    Deliver(lines);
    return true;
  }
  const bool was_empty = waiting_.empty();
  const bool was_below = waiting_.size() < limits_.wake_at;
  if (was_empty) oldest_ = std::chrono::steady_clock::now();
  waiting_.append(lines);
  pushed_ += lines.size();
  if (was_empty || (was_below && waiting_.size() >= limits_.wake_at)) wake_.notify_one();
  return true;
}

bool LineQueue::WaitForRoom(std::unique_lock<std::mutex>& lock, std::size_t size) {
  ++waiters_;
  wake_.notify_one();
  bool room = written_.wait_for(lock, limits_.full_wait, [&] { return !started_ || Fits(size); });
  --waiters_;
  return room;
}

bool LineQueue::WaitUntilWritten(std::unique_lock<std::mutex>& lock, std::uint64_t bytes,
                                 std::chrono::milliseconds limit) {
  if (written_bytes_ >= bytes) return true;
  ++waiters_;
  wake_.notify_one();
  bool done = written_.wait_for(lock, limit, [&] { return written_bytes_ >= bytes; });
  --waiters_;
  return done;
}

void LineQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    wake_.wait_until(lock, oldest_ + limits_.interval,
                     [&] { return stop_ || waiters_ > 0 || waiting_.size() >= limits_.wake_at; });
    WriteWaiting(lock);
  }
}

void LineQueue::WriteWaiting(std::unique_lock<std::mutex>& lock) {
  batch_.swap(waiting_);
  const std::uint64_t taken = batch_.size();
  const std::uint64_t dropped = std::exchange(dropped_, 0);
  lock.unlock();
  if (dropped) {
    try {
      batch_ += notice_(dropped);
    } catch (...) {  // out of memory: the lines still go
    }
  }
  Deliver(batch_);
  batch_.clear();
  if (batch_.capacity() > kKeptCapacity) batch_.shrink_to_fit();
  lock.lock();
  written_bytes_ += taken;
  if (waiters_ > 0) written_.notify_all();
}

void LineQueue::Deliver(std::string_view lines) const {
  try {
    sink_(lines);
  } catch (...) {  // out of memory while writing: nothing else to be done
  }
}

}  // namespace logging
