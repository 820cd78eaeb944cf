/*
 * Keeps the calling thread's request state and derives from it the deadline that database waits
 * obey. RequestDeadline opens the state, and the first RequestDeadlineFrom call with a positive
 * limit fixes the deadline for the rest of the request. To carry it to another thread,
 * OfThisThread takes a copy there and CarriedRequest installs it on the other side.
 */
#include "db_driver/deadline.hpp"

#include <errmsg.h>

#include <algorithm>
#include <limits>

#include "db_driver/db_error.hpp"

namespace db_driver {
namespace {

struct RequestState {
  bool active = false;
  Deadline deadline;
  Deadline start;
};

thread_local RequestState current;

}  // namespace

// A nested scope finds the state active, so it neither resets it here nor clears it in its
// destructor.
RequestDeadline::RequestDeadline() : outer_(!current.active) {
  if (outer_) current = RequestState{true, std::nullopt, std::nullopt};
}

RequestDeadline::RequestDeadline(DeadlineClock::time_point start) : outer_(!current.active) {
  if (outer_) current = RequestState{true, std::nullopt, start};
}

RequestDeadline::~RequestDeadline() {
  if (outer_) current = RequestState{};
}

RequestLimits RequestLimits::OfThisThread() {
  RequestLimits limits;
  if (!current.active) return limits;
  // Fixed here so that both threads count from the same moment.
  if (!current.deadline && !current.start) current.start = DeadlineClock::now();
  limits.active_ = true;
  limits.start_ = current.start;
  limits.deadline_ = current.deadline;
  return limits;
}

CarriedRequest::CarriedRequest(const RequestLimits& limits) {
  outer_.active_ = current.active;
  outer_.start_ = current.start;
  outer_.deadline_ = current.deadline;
  current = RequestState{limits.active_, limits.deadline_, limits.start_};
}

CarriedRequest::~CarriedRequest() { current = RequestState{outer_.active_, outer_.deadline_, outer_.start_}; }

Deadline RequestDeadlineFrom(std::chrono::milliseconds limit) {
  if (!current.active) return std::nullopt;
  // Set once: with a start at 0 s and a limit of 30 s, a later call at 12 s still gets 30 s.
  if (!current.deadline && limit.count() > 0) current.deadline = current.start.value_or(DeadlineClock::now()) + limit;
  return current.deadline;
}

bool Passed(const Deadline& deadline) { return deadline && DeadlineClock::now() >= *deadline; }

int MillisecondsLeft(const Deadline& deadline) {
  if (!deadline) return -1;
  // Rounding up turns 0.4 ms into 1, so 0 means the deadline has passed.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - DeadlineClock::now()).count();
  return int(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

e::Error DeadlineError(const std::string& during) {
  return DatabaseError(CR_SERVER_LOST, "the request's time for its database work ran out " + during);
}

}  // namespace db_driver
