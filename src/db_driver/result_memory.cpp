#include "db_driver/result_memory.hpp"

namespace db_driver {
namespace {

thread_local ResultMeter* current = nullptr;

// What the allocator adds to each block it hands out.
constexpr std::uint64_t kBlockOverhead = 16;
// Texts up to this long live inside the string itself.
constexpr std::size_t kShortText = 15;

}  // namespace

ResultCharging::ResultCharging(ResultMeter* meter) : outer_(current) { current = meter; }

ResultCharging::~ResultCharging() { current = outer_; }

bool ResultBudgetRefused() { return current && current->budget_refused(); }

ResultCharge::ResultCharge() : meter_(current) {}

e::Status ResultCharge::Flush() {
  if (refused_ || pending_ == 0) return refused_;
  std::uint64_t bytes = pending_;
  pending_ = 0;
  if (meter_) refused_ = meter_->Take(bytes);
  return refused_;
}

std::uint64_t HeldBytes(const Row& row) {
  std::uint64_t bytes = sizeof(Row) + kBlockOverhead + row.capacity() * sizeof(Cell);
  for (const auto& cell : row)
    if (const auto* s = std::get_if<std::string>(&cell); s && s->capacity() > kShortText)
      bytes += s->capacity() + 1 + kBlockOverhead;
  return bytes;
}

}  // namespace db_driver
