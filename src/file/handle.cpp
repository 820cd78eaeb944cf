#include "file/handle.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace file {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    File old(std::exchange(fd_, other.release()));
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int File::release() { return std::exchange(fd_, -1); }

bool File::close() {
  int fd = release();
  return fd < 0 || ::close(fd) == 0;
}

bool File::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace file
