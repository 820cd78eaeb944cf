/*
 * Owns a descriptor and a path together: creation fills both, moves hand both over, and the
 * destructor closes the one and removes the other. A descriptor of -1 and an empty path mark what
 * is no longer owned.
 */
#include "http/temp_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace http {

// mkostemp replaces the six X's in `name` itself, so the path is taken from `name` only after the
// call.
e::Result<TempFile> TempFile::Create(const std::filesystem::path& dir, std::string_view prefix) {
  std::string name = (dir / (std::string(prefix) + "XXXXXX")).string();
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return e::Error{"temporary file in " + dir.string() + ": " + std::strerror(errno)};
  return TempFile(fd, std::filesystem::path(name));
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFile::~TempFile() { Release(); }

// The path, not the descriptor, decides on removal, so a file closed earlier is still deleted.
void TempFile::Release() {
  Close();
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    path_.clear();
  }
}

e::Status TempFile::Write(std::string_view bytes) {
  // One write may take only part of the bytes; the rest goes in the next round. After an error,
  // bytes already written stay in the file.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return e::Error{"writing " + path_.string() + ": " + std::strerror(errno)};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

void TempFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace http
