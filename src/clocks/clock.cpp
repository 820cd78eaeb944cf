/*
 * Hands out one wall clock for the whole process, a function-local static that C++ initialises
 * once, even when several threads call first.
 */
#include "clocks/clock.hpp"

namespace clocks {
namespace {

class SystemWallClock : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const Clock& SystemClock() {
  static const SystemWallClock clock;
  return clock;
}

}  // namespace clocks
