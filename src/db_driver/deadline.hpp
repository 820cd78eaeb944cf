#pragma once
// The time by which one request's database work must be done, kept for the thread that serves
// the request.
#include <chrono>
#include <optional>
#include <string>

#include "e/result.hpp"

namespace db_driver {

using DeadlineClock = std::chrono::steady_clock;
// None for work outside a request (timer jobs, background tasks): the engine's own time-outs only.
using Deadline = std::optional<DeadlineClock::time_point>;

// Marks the calling thread as serving one request while it lives. The deadline counts from the
// request's start when given (its arrival), else from its first session (Engine::Open), and holds
// for every session the request opens after it. A scope inside another changes nothing.
class RequestDeadline {
 public:
  RequestDeadline();
  explicit RequestDeadline(DeadlineClock::time_point start);
  ~RequestDeadline();
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;

 private:
  bool outer_;
};

// What work handed to another thread takes along of the calling thread's request: that it is in
// one, with its start and deadline (the start fixed now when no session has started either yet),
// or that it is outside any. Nothing else of the request goes with it.
class RequestLimits {
 public:
  RequestLimits() = default;  // outside any request
  static RequestLimits OfThisThread();

 private:
  friend class CarriedRequest;
  bool active_ = false;
  Deadline start_;
  Deadline deadline_;
};

// Puts the calling thread under `limits` while it lives (that request's start and deadline, or
// outside any request), whatever scope it was in; that scope comes back when it goes.
class CarriedRequest {
 public:
  explicit CarriedRequest(const RequestLimits& limits);
  ~CarriedRequest();
  CarriedRequest(const CarriedRequest&) = delete;
  CarriedRequest& operator=(const CarriedRequest&) = delete;

 private:
  RequestLimits outer_;
};

// The deadline of the request the calling thread serves, `limit` after its start (or after the
// first call); none outside a request, or when the limit is not positive.
Deadline RequestDeadlineFrom(std::chrono::milliseconds limit);

bool Passed(const Deadline& deadline);
// What is left of the deadline in whole milliseconds, rounded up (0 once passed); -1 without one.
int MillisecondsLeft(const Deadline& deadline);

// The error of a wait that the deadline ended (`during` says which), with the number of a lost
// connection: the connection it happened on is not used again.
e::Error DeadlineError(const std::string& during);

}  // namespace db_driver
