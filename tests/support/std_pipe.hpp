#pragma once
// A standard descriptor swapped for a non-blocking pipe while it lives, and what comes through it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace testsupport {

class StdPipe {
 public:
  explicit StdPipe(int fd) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = ::dup(fd_);
    EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
    ::dup2(fds_[1], fd_);
  }
  ~StdPipe() {
    ::dup2(saved_, fd_);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  StdPipe(const StdPipe&) = delete;
  StdPipe& operator=(const StdPipe&) = delete;

  // What waits in the pipe now (one read), "" when nothing does.
  std::string Read() {
    char buf[4096];
    ssize_t n = ::read(fds_[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  // Reads onto the text until it holds `part` (generously long).
  void ReadUntil(std::string& text, std::string_view part) {
    char buf[65536];
    for (int idle = 0; text.find(part) == std::string::npos && idle < 10000;) {
      ssize_t n = ::read(fds_[0], buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        idle = 0;
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

 private:
  int fd_;
  int saved_ = -1;
  int fds_[2] = {-1, -1};
};

}  // namespace testsupport
