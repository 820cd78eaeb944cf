#include "file/handle.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A pipe whose write end is a File: the read end tells whether that end was closed.
struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_end = file::File(fds[0]);
    write_end = file::File(fds[1]);
  }
  // What can be read now, without waiting; *closed tells whether the stream then ended (every
  // write end closed).
  std::string ReadNow(bool* closed) const {
    std::string got;
    char buf[4096];
    *closed = false;
    for (pollfd p{read_end.fd(), POLLIN, 0}; ::poll(&p, 1, 0) == 1;) {
      const ssize_t n = ::read(read_end.fd(), buf, sizeof buf);
      if (n <= 0) {
        *closed = n == 0;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  bool WriterClosed() const {
    bool closed;
    return ReadNow(&closed).empty() && closed;
  }
  // Everything up to the end of the stream.
  std::string ReadAll() const {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(read_end.fd(), buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  file::File read_end;
  file::File write_end;
};

TEST(File, MovingHandsTheDescriptorOnAndAssigningClosesTheOldOne) {
  Pipe a, b;
  const int fd_a = a.write_end.fd();
  file::File moved(std::move(a.write_end));
  EXPECT_EQ(moved.fd(), fd_a);
  EXPECT_FALSE(a.write_end.is_open());
  EXPECT_EQ(a.write_end.fd(), -1);
  EXPECT_FALSE(a.WriterClosed());

  moved = std::move(b.write_end);  // a's write end is closed, b's now held
  EXPECT_TRUE(a.WriterClosed());
  EXPECT_FALSE(b.write_end.is_open());

  file::File& same = moved;
  moved = std::move(same);
  EXPECT_TRUE(moved.is_open());
  EXPECT_FALSE(b.WriterClosed());
  EXPECT_TRUE(moved.write("b"));

  { file::File gone(std::move(moved)); }
  bool closed = false;
  EXPECT_EQ(b.ReadNow(&closed), "b");
  EXPECT_TRUE(closed);  // by the destructor
}

TEST(File, CloseAndRelease) {
  Pipe p;
  EXPECT_TRUE(p.write_end.close());
  EXPECT_FALSE(p.write_end.is_open());
  EXPECT_TRUE(p.WriterClosed());
  EXPECT_TRUE(p.write_end.close());  // nothing left to close

  Pipe q;
  const int fd = q.write_end.release();
  EXPECT_FALSE(q.write_end.is_open());
  { file::File empty(std::move(q.write_end)); }
  EXPECT_FALSE(q.WriterClosed());  // released: no longer ours to close
  EXPECT_EQ(::close(fd), 0);

  file::File not_a_descriptor(1 << 20);
  EXPECT_FALSE(not_a_descriptor.close());
  EXPECT_FALSE(not_a_descriptor.is_open());
}

TEST(File, WriteRetriesShortWritesAndCountsWhatWentBeforeARefusal) {
  // A one-page pipe takes a long write in many short ones while the reader drains it.
  Pipe p;
  ASSERT_GT(::fcntl(p.write_end.fd(), F_SETPIPE_SZ, 4096), 0);
  std::string bytes;
  for (int i = 0; bytes.size() < 200000; ++i) bytes += std::to_string(i) + ",";
  std::string got;
  std::thread reader([&] { got = p.ReadAll(); });
  EXPECT_TRUE(p.write_end.write(bytes));
  p.write_end.close();
  reader.join();
  EXPECT_EQ(got, bytes);

  // Non-blocking and nobody reading: what fits, then the system refuses.
  Pipe full;
  const int capacity = ::fcntl(full.write_end.fd(), F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  ASSERT_EQ(::fcntl(full.write_end.fd(), F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(full.write_end.write_counted(std::string(3 * capacity, 'x')), std::size_t(capacity));
  EXPECT_FALSE(full.write_end.write("y"));

  file::File read_only(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(read_only.is_open());
  EXPECT_EQ(read_only.write_counted("abc"), 0u);
  EXPECT_TRUE(read_only.write(""));
}

}  // namespace
