#pragma once
// Calls of the client's non-blocking interface driven to their end: each wait on the socket lasts
// at most the client's own time-out and what is left of the deadline.
#include <mysql.h>

#include "models/deadline.hpp"

namespace models {

class Waits {
 public:
  Waits(MYSQL* handle, const Deadline& deadline) : handle_(handle), deadline_(deadline) {}

  // start() gives the client's wait status; cont(events) goes on after the wait, until 0.
  template <class Start, class Cont>
  void Drive(Start start, Cont cont) {
    int status = start();
    while (status != 0) status = cont(WaitFor(status));
  }

  MYSQL* handle() const { return handle_; }
  // A wait ended because the deadline passed (the call then failed).
  bool expired() const { return expired_; }

 private:
  // Polls the socket for what the status asks; the events that came, or MYSQL_WAIT_TIMEOUT.
  int WaitFor(int status);

  MYSQL* handle_;
  Deadline deadline_;
  bool expired_ = false;
};

}  // namespace models
