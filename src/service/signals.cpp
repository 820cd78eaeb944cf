/*
 * Receives the stop signals by waiting for them in a thread instead of installing handlers.
 * Blocking and waiting use the same set, and sigwait needs those signals blocked in every thread,
 * so BlockStopSignals has to come first.
 */
#include "service/signals.hpp"

#include <pthread.h>

#include <chrono>
#include <csignal>

#include "console/exit.hpp"
#include "logging/log.hpp"

namespace service {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void BlockStopSignals() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int WaitForStopSignal() {
  sigset_t set = StopSignals();
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  return sig;
}

void EndProcess(int status) {
  // Must precede the exit, which does not come back; the wait is given two seconds.
  logging::TakeBackLines(std::chrono::seconds(2));
  console::ExitAtOnce(status);
}

}  // namespace service
