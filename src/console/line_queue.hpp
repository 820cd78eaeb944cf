#pragma once
// Whole lines for one sink, written by the caller or, once started, by a writer thread of the
// queue's own: callers then append to a bounded buffer and go on, and the thread hands what has
// gathered to the sink in one call, at the latest an interval after the oldest line came, at once
// when much is waiting. A caller that finds the buffer full waits a little for room (unless lines
// were dropped already since the writer last took what waits), then its lines are dropped; their
// count goes out in a line of its own after the lines that waited. Lines the sink fails to write
// are counted too, and their count goes out in a line of its own before the next lines.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace console {

struct LineQueueLimits {
  std::size_t capacity = 4 << 20;           // bytes waiting at most
  std::size_t wake_at = 64 << 10;           // bytes waiting that wake the writer at once
  std::chrono::milliseconds interval{50};   // the longest the oldest line waits
  std::chrono::milliseconds full_wait{10};  // the longest a caller waits for room
};

class LineQueue {
 public:
  // Called with one or more whole lines, from one thread at a time; returns how many of their
  // bytes it wrote, from the first (all of them but for a failure).
  using Sink = std::function<std::size_t(std::string_view lines)>;
  // The line (with its line end) that tells how many lines were dropped.
  using DropNotice = std::function<std::string(std::uint64_t lines)>;

  LineQueue(Sink sink, DropNotice notice, LineQueueLimits limits = {});
  ~LineQueue();
  LineQueue(const LineQueue&) = delete;
  LineQueue& operator=(const LineQueue&) = delete;

  // Lines are written by the writer thread from now on.
  void Start();
  // Writes what waits, then lines are written by their callers again; false when the limit
  // passed first (the thread goes on writing what is left).
  bool Stop(std::chrono::milliseconds limit);
  // Stop for several queues at once, their writers draining side by side within one limit.
  static bool StopTogether(std::span<LineQueue* const> queues, std::chrono::milliseconds limit);
  // Returns once everything pushed before the call is written; false when the limit passed first.
  bool Flush(std::chrono::milliseconds limit);

  // Whole lines; false when they were dropped for want of room.
  bool Push(std::string_view lines);

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  bool Fits(std::size_t size) const { return waiting_.empty() || waiting_.size() + size <= limits_.capacity; }
  bool Append(std::unique_lock<std::mutex>& lock, std::string_view lines);
  bool WaitForRoom(std::unique_lock<std::mutex>& lock, std::size_t size);
  bool WaitUntilWritten(std::unique_lock<std::mutex>& lock, std::uint64_t bytes, Deadline until);
  void AskToStop();
  bool FinishStop(Deadline until);
  void Run();
  void WriteWaiting(std::unique_lock<std::mutex>& lock);
  void Deliver(std::string_view lines, std::uint64_t dropped_after);
  // Writes the notice of `count` lines; true once it is out.
  bool Tell(std::uint64_t count);
  // Hands the text to the sink, after the line end of a torn line; the count of its line ends
  // that were not written.
  std::uint64_t Send(std::string_view text);
  // One call of the sink; the bytes it wrote.
  std::size_t Write(std::string_view text);

  const Sink sink_;
  const DropNotice notice_;
  const LineQueueLimits limits_;
  std::atomic<bool> started_{false};
  std::mutex mu_;
  std::condition_variable wake_;                  // the writer's
  std::condition_variable written_;               // callers waiting for room or for a flush
  std::string waiting_;                           // lines not yet taken by the writer
  std::string batch_;                             // what the writer is writing; only the writer touches it
  std::chrono::steady_clock::time_point oldest_;  // when the first waiting line came
  std::uint64_t pushed_ = 0;                      // bytes taken, ever
  std::uint64_t written_bytes_ = 0;               // bytes written, ever
  std::uint64_t dropped_ = 0;                     // lines dropped since the last notice
  int waiters_ = 0;                               // callers waiting on written_: the writer goes at once
  bool stop_ = false;
  std::thread thread_;

  std::mutex deliver_mu_;   // one sink call at a time; guards what follows
  std::uint64_t lost_ = 0;  // lines the sink failed to write since the last notice that got out
  bool torn_ = false;       // the sink wrote part of a line last
};

}  // namespace console
