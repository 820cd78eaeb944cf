/*
 * Moves whole lines to the sink, either straight from Push or through a buffer that the thread in
 * Run empties. The writer swaps the buffer out under mu_, releases mu_ for the sink call and then
 * raises written_bytes_, which flushing callers watch through written_. pushed_ and written_bytes_
 * are running totals, so a flush waits only for bytes pushed before it. Both paths end in Deliver,
 * which lets one sink call run at a time and keeps count of lost lines.
 */
#include "console/line_queue.hpp"

#include <algorithm>
#include <utility>

namespace console {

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
  LineQueue* const self = this;
  return StopTogether(std::span(&self, 1), limit);
}

bool LineQueue::StopTogether(std::span<LineQueue* const> queues, std::chrono::milliseconds limit) {
  const Deadline until = std::chrono::steady_clock::now() + limit;
  for (LineQueue* queue : queues) queue->AskToStop();
  bool drained = true;
  // FinishStop stands before the && so that it runs for every queue, even after one has missed the
  // limit.
  for (LineQueue* queue : queues) drained = queue->FinishStop(until) && drained;
  return drained;
}

void LineQueue::AskToStop() {
  std::lock_guard lock(mu_);
  if (!started_) return;
  started_ = false;
  stop_ = true;
  wake_.notify_one();
}

bool LineQueue::FinishStop(Deadline until) {
  std::unique_lock lock(mu_);
  if (!stop_ || !thread_.joinable()) return true;
  bool drained = WaitUntilWritten(lock, pushed_, until);
  // Taken out under the lock, so a later stop finds no thread to join. The join itself needs mu_
  // free, because the writer locks it again after its sink call.
  std::thread writer = std::move(thread_);
  lock.unlock();
  if (drained)
    writer.join();
  else  // a stuck sink: the writer goes on with what is left, in a queue never destroyed (the console's, the log's)
    writer.detach();
  return drained;
}

bool LineQueue::Flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return WaitUntilWritten(lock, pushed_, std::chrono::steady_clock::now() + limit);
}

bool LineQueue::Push(std::string_view lines) {
  if (lines.empty()) return true;
  // A first look without the lock; the flag is read again under mu_, as a stop may come in
  // between.
  if (started_.load(std::memory_order_relaxed)) {
    std::unique_lock lock(mu_);
    if (started_) return Append(lock, lines);
  }
  Deliver(lines, 0);
  return true;
}

// Called with mu_ held. An empty buffer fits any size, so a push larger than the capacity is still
// taken once nothing else waits.
bool LineQueue::Append(std::unique_lock<std::mutex>& lock, std::string_view lines) {
  // Once lines are dropped, the writer is stuck or slow: later callers do not wait for it either.
  if (!Fits(lines.size()) && (dropped_ > 0 || !WaitForRoom(lock, lines.size()))) {
    dropped_ += static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
    return false;
  }
  if (!started_) {  // stopped while this caller waited for room
    lock.unlock();
    Deliver(lines, 0);
    return true;
  }
  const bool was_empty = waiting_.empty();
  const bool was_below = waiting_.size() < limits_.wake_at;
  if (was_empty) oldest_ = std::chrono::steady_clock::now();
  waiting_.append(lines);
  pushed_ += lines.size();
  // The first line wakes the writer to begin its interval, and crossing wake_at wakes it again.
  // With the default 64 KiB, growing from 60 to 70 KiB notifies, from 70 to 80 does not.
  if (was_empty || (was_below && waiting_.size() >= limits_.wake_at)) wake_.notify_one();
  return true;
}

bool LineQueue::WaitForRoom(std::unique_lock<std::mutex>& lock, std::size_t size) {
  ++waiters_;
  wake_.notify_one();
  // A stop also ends this wait with true, which is why Append looks at started_ again afterwards.
  bool room = written_.wait_for(lock, limits_.full_wait, [&] { return !started_ || Fits(size); });
  --waiters_;
  return room;
}

bool LineQueue::WaitUntilWritten(std::unique_lock<std::mutex>& lock, std::uint64_t bytes, Deadline until) {
  if (written_bytes_ >= bytes) return true;
  ++waiters_;
  wake_.notify_one();
  bool done = written_.wait_until(lock, until, [&] { return written_bytes_ >= bytes; });
  --waiters_;
  return done;
}

void LineQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    // Only a stop gets here with nothing waiting, so lines still in the buffer are written before
    // the thread ends.
    if (waiting_.empty()) return;
    // Counted from the oldest line, so a steady stream of pushes cannot put the write off.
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
  Deliver(batch_, dropped);
  batch_.clear();
  if (batch_.capacity() > kKeptCapacity) batch_.shrink_to_fit();
  lock.lock();
  // Bytes the sink refused count as well; otherwise a flush would wait for them until its limit.
  written_bytes_ += taken;
  if (waiters_ > 0) written_.notify_all();
}

// The count of the lines lost before goes first, the count of those dropped while these waited
// after them.
void LineQueue::Deliver(std::string_view lines, std::uint64_t dropped_after) {
  std::lock_guard lock(deliver_mu_);
  if (lost_ > 0 && Tell(lost_)) lost_ = 0;
  lost_ += Send(lines);
  if (dropped_after > 0 && !Tell(dropped_after)) lost_ += dropped_after;
}

bool LineQueue::Tell(std::uint64_t count) {
  std::string notice;
  try {
    notice = notice_(count);
  } catch (...) {  // out of memory: told with a later write
    return false;
  }
  return Send(notice) == 0;
}

std::uint64_t LineQueue::Send(std::string_view text) {
  // Ends the half-written line first, so the next text does not run on from it.
  if (torn_) Write("\n");
  const std::size_t written = Write(text);
  // If the sink takes 5 bytes of "ab\ncd\nef\n", two line ends remain and 2 is returned: the cut
  // line counts as lost.
  return static_cast<std::uint64_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(written), text.end(), '\n'));
}

std::size_t LineQueue::Write(std::string_view text) {
  std::size_t written = 0;
  try {
    // The cap keeps a sink that reports too many bytes from moving the count past the text's end.
    written = std::min(sink_(text), text.size());
  } catch (...) {  // out of memory while writing: nothing else to be done
  }
  if (written > 0) torn_ = text[written - 1] != '\n';
  return written;
}
}  // namespace console
