#pragma once
// The stop request: SIGTERM (from a service manager) or SIGINT (from a console user).

namespace service {

// Blocks SIGTERM and SIGINT in the calling thread and in every thread it starts afterwards;
// call first thing in main, before any thread exists.
void BlockStopSignals();
// Waits for SIGTERM or SIGINT and returns its number.
int WaitForStopSignal();

// Writes the log lines still waiting (a short while at most), flushes the standard streams and
// ends the process at once, without running destructors, so
// that tasks still running cannot get in the way (console::ExitAtOnce: in the address build,
// after the leak check).
[[noreturn]] void EndProcess(int status);

}  // namespace service
