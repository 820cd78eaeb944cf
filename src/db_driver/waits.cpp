#include "db_driver/waits.hpp"

#include <poll.h>

#include <cerrno>

#include "db_driver/statement_killer.hpp"

namespace db_driver {
namespace {

short PollEvents(int status) {
  short events = 0;
  if (status & MYSQL_WAIT_READ) events |= POLLIN;
  if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
  if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
  return events;
}

int WaitEvents(short revents) {
  int events = 0;
  if (revents & (POLLIN | POLLHUP | POLLERR)) events |= MYSQL_WAIT_READ;
  if (revents & (POLLOUT | POLLHUP | POLLERR)) events |= MYSQL_WAIT_WRITE;
  if (revents & POLLPRI) events |= MYSQL_WAIT_EXCEPT;
  return events;
}

}  // namespace

int Waits::WaitFor(int status) {
  const auto own_end =
      (status & MYSQL_WAIT_TIMEOUT)
          ? Deadline(DeadlineClock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle_)))
          : Deadline();
  for (;;) {
    const int own = MillisecondsLeft(own_end);
    const int left = killed_ && end_.await_answer ? -1 : MillisecondsLeft(deadline_);
    const bool by_deadline = left >= 0 && (own < 0 || left < own);
    pollfd p{mysql_get_socket(handle_), PollEvents(status), 0};
    const int n = ::poll(&p, 1, by_deadline ? left : own);
    if (n > 0) return WaitEvents(p.revents);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return MYSQL_WAIT_READ | MYSQL_WAIT_WRITE;  // the client finds the fault itself
    if (!by_deadline) return MYSQL_WAIT_TIMEOUT;
    if (EndOnServer(status)) continue;
    expired_ = true;
    return MYSQL_WAIT_TIMEOUT;
  }
}

// Only a wait to read can be one for a statement the server has in full; one to write means the
// command is not all sent, and closing the connection keeps the server from running it.
bool Waits::EndOnServer(int status) {
  if (killed_ || !end_.killer || !(status & MYSQL_WAIT_READ)) return false;
  killed_ = true;
  if (!end_.await_answer) return false;
  (void)end_.killer->Kill(end_.connection_id);  // a failed kill leaves it to the server's own end
  return true;
}

}  // namespace db_driver
