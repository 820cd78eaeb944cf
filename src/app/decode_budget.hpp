#pragma once
// The bytes that pictures being decoded may hold at once, across the requests that decode them
// (the services' thumbnails). A taker waits, in the order of arrival, until its bytes fit or its
// deadline passes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace app {

class DecodeBudget {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Bytes taken from a budget, given back when the hold goes.
  class Hold {
   public:
    Hold(Hold&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();
    std::uint64_t bytes() const { return bytes_; }

   private:
    friend class DecodeBudget;
    Hold(DecodeBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    DecodeBudget* budget_;
    std::uint64_t bytes_;
  };

  explicit DecodeBudget(std::uint64_t limit) : limit_(limit) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // The bytes, once they fit beside what others hold; none when they pass the limit on their own
  // or the deadline comes first.
  std::optional<Hold> Take(std::uint64_t bytes, Deadline deadline);

  std::uint64_t limit() const { return limit_; }
  std::uint64_t held() const;
  std::size_t waiting() const;

 private:
  void Give(std::uint64_t bytes);

  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t held_ = 0;
  std::uint64_t next_ticket_ = 0;
  std::deque<std::uint64_t> queue_;  // tickets of the takers waiting, first come first
};

}  // namespace app
