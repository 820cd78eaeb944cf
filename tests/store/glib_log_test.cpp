// The picture library's warnings leave through the console's standard error, so that a pipe
// nobody reads holds up no worker.
#include "store/glib_log.hpp"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "console/console.hpp"

namespace {

using namespace std::chrono_literals;

// Standard error swapped for a small pipe whose write end blocks, as an unread pipe of a service's
// parent does.
class BlockingStderr {
 public:
  BlockingStderr() {
    std::fflush(nullptr);
    saved_ = ::dup(STDERR_FILENO);
    EXPECT_EQ(::pipe(fds_), 0);
    EXPECT_GT(::fcntl(fds_[1], F_SETPIPE_SZ, 4096), 0);
    EXPECT_EQ(::fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0);
    ::dup2(fds_[1], STDERR_FILENO);
  }
  ~BlockingStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string Drain() {
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int saved_ = -1;
  int fds_[2] = {-1, -1};
};

TEST(GlibLog, WarningsGoThroughTheConsoleAndHoldUpNoCaller) {
  store::RouteGlibLog();
  BlockingStderr err;
  console::HandOverConsole();
  auto warn = std::async(std::launch::async, [] {
    for (int i = 0; i < 100000; ++i) g_warning("damaged picture %d", i);
  });
  const bool went_on = warn.wait_for(60s) == std::future_status::ready;
  // The pipe is read from here on, so that a stuck caller and the console's last lines get out.
  std::atomic<bool> reading = true;
  auto read = std::async(std::launch::async, [&] {
    std::string text;
    while (reading) {
      text += err.Drain();
      std::this_thread::sleep_for(1ms);
    }
    return text + err.Drain();
  });
  warn.wait();
  const bool taken_back = console::TakeBackConsole(10s);
  reading = false;
  const std::string text = read.get();
  EXPECT_TRUE(went_on);
  EXPECT_TRUE(taken_back);
  EXPECT_NE(text.find(": damaged picture 0\n"), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);  // one line a warning
  EXPECT_NE(text.find(" log lines dropped\n"), std::string::npos);
}

}  // namespace
