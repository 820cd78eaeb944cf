#pragma once
// Whole lines to a file descriptor from any number of threads, without stdio: a line is never
// split or mixed with another, and lines that come while one thread is writing join its next
// write, so a busy server makes one system call for many lines.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace logging {

class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Returns once the line is written, or taken by the thread that is writing at that moment,
  // which writes it before it returns. Waits while too much is already waiting.
  void Write(std::string_view line);

 private:
  void WriteAll(std::string_view bytes) const;

  static constexpr std::size_t kMaxWaiting = 4 << 20;
  const int fd_;
  std::mutex mu_;
  std::condition_variable room_;
  std::string waiting_;  // lines not yet handed to the system
  std::string batch_;    // what the writing thread hands over; only that thread touches it
  bool writing_ = false;
};

}  // namespace logging
