/*
 * Implements a move-only owner of a descriptor, where -1 means none. Ownership passes through
 * release, which empties the handle so that a descriptor is closed once.
 */
#include "file/handle.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace file {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The temporary takes the old descriptor and closes it at the end of this block.
    File old(std::exchange(fd_, other.release()));
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int File::release() { return std::exchange(fd_, -1); }

bool File::close() {
  // Released before closing, so the destructor does not close the same number again.
  int fd = release();
  return fd < 0 || ::close(fd) == 0;
}

std::size_t File::write_counted(std::string_view bytes) const {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    // A signal that interrupts the call before any byte is written is no refusal, so the write is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  return written;
}

}  // namespace file
