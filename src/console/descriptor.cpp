/*
 * Repeats write(2) from the first unwritten byte until all are out or an error other than EAGAIN
 * or EINTR ends the loop.
 */
#include "console/descriptor.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console {

std::size_t WriteToDescriptor(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The poll has no time limit, so a descriptor that never takes bytes holds the caller here.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return written;
}

}  // namespace console
