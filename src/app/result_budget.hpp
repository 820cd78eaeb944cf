#pragma once
// What one request's answers built from database rows hold, taken from the server's memory for
// request bodies and bounded by the request's own limit; after a large answer, freed memory goes
// back to the system.
#include <cstdint>

#include "db_driver/result_memory.hpp"
#include "http/body_budget.hpp"
#include "http/context.hpp"

namespace app {

// The calling thread's reads are charged to it while it lives.
class ResultBudget : public db_driver::ResultMeter {
 public:
  // The budget and limit of c (no budget where no server runs the handler: the limit alone).
  explicit ResultBudget(const http::Context& c);
  ~ResultBudget() override;
  ResultBudget(const ResultBudget&) = delete;
  ResultBudget& operator=(const ResultBudget&) = delete;

  e::Status Take(std::uint64_t bytes) override;
  bool budget_refused() const override { return budget_refused_; }
  std::uint64_t held() const { return held_; }

 private:
  std::unique_ptr<http::BodyReservation> share_;
  const std::uint64_t limit_;
  std::uint64_t held_ = 0;
  bool budget_refused_ = false;
  db_driver::ResultCharging charging_{this};
};

// The failure text of a read past the request's limit.
std::string ResultLimitText(std::uint64_t limit);

}  // namespace app
