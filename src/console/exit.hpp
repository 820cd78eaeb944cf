#pragma once
// Ending the process at once.

namespace console {

// The status with which the address build ends a process whose leak check found leaks (the
// leak checker's own).
inline constexpr int kLeakedStatus = 23;

// Flushes the standard streams and ends the process with `status`, without running destructors
// or exit handlers. In the address build the leak check runs first, as it would at a normal exit:
// a leak is reported on standard error and the process ends with kLeakedStatus instead.
[[noreturn]] void ExitAtOnce(int status);

}  // namespace console
