/*
 * Gives a descriptor one owner: copying is deleted, and a move leaves -1 behind so that it is
 * closed once.
 */
#pragma once
// An open file descriptor, closed when it goes.
#include <utility>

namespace http {

class FileHandle {
 public:
  FileHandle() = default;
  // Takes ownership; the caller must not close fd itself.
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace http
