#pragma once
// Calls of the client's non-blocking interface driven to their end: each wait on the socket lasts
// at most the client's own time-out and what is left of the deadline.
#include <mysql.h>

#include <cstdint>

#include "db_driver/deadline.hpp"

namespace db_driver {

class StatementKiller;

// What becomes of a statement whose wait for the server the deadline ends.
struct StatementEnd {
  StatementKiller* killer = nullptr;  // ends it on the server; none: the wait only gives up
  std::uint64_t connection_id = 0;
  // It may commit by itself (auto-commit, COMMIT): it is ended there and then, and its answer is
  // awaited under the client's own time-outs, so that what it did is known. Any other is given up
  // at once and left running, for the engine to end it later (left_running()).
  bool await_answer = false;
};

class Waits {
 public:
  Waits(MYSQL* handle, const Deadline& deadline, const StatementEnd& end = {})
      : handle_(handle), deadline_(deadline), end_(end) {}

  // start() gives the client's wait status; cont(events) goes on after the wait, until 0.
  template <class Start, class Cont>
  void Drive(Start start, Cont cont) {
    int status = start();
    while (status != 0) status = cont(WaitFor(status));
  }

  MYSQL* handle() const { return handle_; }
  // A wait ended because the deadline passed (the call then failed).
  bool expired() const { return expired_; }
  // The deadline passed while the server had the statement, and it was told to end it, or it
  // was left running.
  bool killed() const { return killed_; }
  // The statement was given up at the deadline without being ended on the server.
  bool left_running() const { return killed_ && !end_.await_answer; }

 private:
  // Polls the socket for what the status asks; the events that came, or MYSQL_WAIT_TIMEOUT.
  int WaitFor(int status);
  // At the deadline: ends the statement on the server when its answer is to be awaited (true),
  // else leaves it running.
  bool EndOnServer(int status);

  MYSQL* handle_;
  Deadline deadline_;
  StatementEnd end_;
  bool expired_ = false;
  bool killed_ = false;
};

}  // namespace db_driver
