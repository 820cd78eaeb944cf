#include "console/exit.hpp"

#include <cstdio>
#include <cstdlib>

#ifdef LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace console {

void ExitAtOnce(int status) {
  std::fflush(nullptr);
#ifdef LEAK_CHECK_AT_EXIT
  // _Exit skips the check that the sanitizer runs at exit.
  if (__lsan_do_recoverable_leak_check() != 0) status = kLeakedStatus;
#endif
  std::_Exit(status);
}

}  // namespace console
