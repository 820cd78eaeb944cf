#pragma once
// An open file descriptor, closed when the handle goes.
#include <cstddef>
#include <string_view>

namespace file {

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();
  // Closes the descriptor now; false when the system reports an error (it is closed all the same).
  bool close();
  // Writes all bytes (retrying short writes); false when the system refuses.
  bool write(std::string_view bytes) const { return write_counted(bytes) == bytes.size(); }
  // As write; the number of bytes written before the system refused.
  std::size_t write_counted(std::string_view bytes) const;

 private:
  int fd_ = -1;
};

}  // namespace file
