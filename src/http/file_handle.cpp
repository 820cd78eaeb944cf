/*
 * Closes the held descriptor on destruction and before a move assignment replaces it; negative
 * values are never closed.
 */
#include "http/file_handle.hpp"

#include <unistd.h>

namespace http {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace http
