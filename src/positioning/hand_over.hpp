#pragma once
// The hand-over between the positioning handlers and the serial loop: a handler offers a request
// id and waits for its reply; the loop takes one exchange at a time.
//
// A handler's whole wait, for its turn and for the reply, is bounded. A handler that gives up
// before its id was taken withdraws it; one that gives up later marks its own exchange dropped,
// which the loop sees at its next look and which never touches another exchange. A reply for a
// dropped exchange is discarded. Nothing here waits on the port: the loop holds no lock while
// it reads or writes.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace positioning {

// One exchange: the request id and, once it is over, its reply or its handler's leaving.
struct Exchange {
  std::int64_t id = 0;
  std::optional<std::string> reply;
  bool dropped = false;  // the handler gave up
};

class HandOver {
 public:
  // At most max_waiting handlers wait for their turn; one more is turned away at once.
  explicit HandOver(std::size_t max_waiting) : max_waiting_(max_waiting) {}

  // Offers the id and waits at most `wait` for the reply frame's text; none when the wait ran out
  // or too many were waiting.
  std::optional<std::string> Offer(std::int64_t id, std::chrono::milliseconds wait);

  // The loop's side. Take waits for the next exchange; none once Stop was called.
  std::shared_ptr<Exchange> Take();
  bool Dropped(const Exchange& exchange) const;
  // Hands the reply back unless its handler has gone.
  void Answer(Exchange& exchange, std::string reply);
  // Waits, unless Stop comes first; false when stopped.
  bool Pause(std::chrono::milliseconds wait);
  void Stop();
  bool stopped() const;

 private:
  const std::size_t max_waiting_;
  mutable std::mutex mutex_;
  std::condition_variable loop_wakes_;
  std::condition_variable handlers_wake_;
  std::deque<std::shared_ptr<Exchange>> waiting_;
  bool stopped_ = false;
};

}  // namespace positioning
