#pragma once
// The bytes of request bodies that one server holds in memory at once, across its connections,
// and one request's share of them.
#include <atomic>
#include <cstdint>

namespace http {

class BodyBudget {
 public:
  explicit BodyBudget(std::uint64_t limit) : limit_(limit) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // False, taking nothing, when the bytes would pass the limit.
  bool Take(std::uint64_t bytes);
  void Give(std::uint64_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
  std::uint64_t used() const { return used_.load(std::memory_order_relaxed); }

 private:
  const std::uint64_t limit_;
  std::atomic<std::uint64_t> used_{0};
};

// One request's bytes of a budget, given back when it goes. Used by one thread at a time.
class BodyReservation {
 public:
  explicit BodyReservation(BodyBudget& budget) : budget_(budget) {}
  ~BodyReservation() { Release(); }
  BodyReservation(const BodyReservation&) = delete;
  BodyReservation& operator=(const BodyReservation&) = delete;

  // Makes the share exactly `bytes`; false, leaving it as it was, when the budget cannot grow it.
  bool Resize(std::uint64_t bytes);
  void Release() { Resize(0); }
  std::uint64_t size() const { return held_; }

 private:
  BodyBudget& budget_;
  std::uint64_t held_ = 0;
};

}  // namespace http
