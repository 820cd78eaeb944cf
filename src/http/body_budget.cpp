/*
 * Counts bytes against a limit without a lock; a reservation takes or gives back only the
 * difference when its size changes.
 */
#include "http/body_budget.hpp"

namespace http {

bool BodyBudget::Take(std::uint64_t bytes) {
  std::uint64_t used = used_.load(std::memory_order_relaxed);
  do {
    // Testing bytes first keeps limit_ - bytes from wrapping around.
    if (bytes > limit_ || used > limit_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

bool BodyReservation::Resize(std::uint64_t bytes) {
  if (bytes > held_) {
    if (!budget_.Take(bytes - held_)) return false;
  } else if (bytes < held_) {
    budget_.Give(held_ - bytes);
  }
  held_ = bytes;
  return true;
}

}  // namespace http
