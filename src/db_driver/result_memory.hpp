#pragma once
// The memory that one request's answers built from database rows hold, charged as the rows are
// read, kept for the thread that serves the request.
#include <cstdint>

#include "db_driver/value.hpp"
#include "e/result.hpp"

namespace db_driver {

// Where a request's charges go: the server's memory budget and the request's own limit.
class ResultMeter {
 public:
  virtual ~ResultMeter() = default;
  // Takes `bytes` more; the error that ends the read when they cannot be held.
  virtual e::Status Take(std::uint64_t bytes) = 0;
  // The server's free budget, not the request's own limit, refused a charge.
  virtual bool budget_refused() const = 0;
};

// Charges the calling thread's reads to the meter while it lives; the scope it replaces comes
// back when it goes.
class ResultCharging {
 public:
  explicit ResultCharging(ResultMeter* meter);
  ~ResultCharging();
  ResultCharging(const ResultCharging&) = delete;
  ResultCharging& operator=(const ResultCharging&) = delete;

 private:
  ResultMeter* outer_;
};

// Whether the meter of the calling thread's request refused a charge for lack of free budget.
bool ResultBudgetRefused();

// One reader's charges, taken from the thread's meter a chunk at a time; free outside a request.
class ResultCharge {
 public:
  static constexpr std::uint64_t kChunk = 256u << 10;

  ResultCharge();
  // The error once the meter refused; every later call answers the same.
  e::Status Add(std::uint64_t bytes) {
    pending_ += bytes;
    if (pending_ < kChunk) return refused_;
    return Flush();
  }
  e::Status Flush();
  bool charging() const { return meter_ != nullptr; }

 private:
  ResultMeter* meter_;
  std::uint64_t pending_ = 0;
  e::Status refused_;
};

// What a row read from the database holds in memory, by a close estimate.
std::uint64_t HeldBytes(const Row& row);

}  // namespace db_driver
