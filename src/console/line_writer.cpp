/*
 * A caller that finds nobody writing becomes the writer and drains waiting_ in rounds through
 * batch_, while the others append under mu_ and leave.
 */
#include "console/line_writer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace logging {

namespace {
constexpr std::size_t kKeptCapacity = 64 * 1024;
}

void LineWriter::Write(std::string_view line) {
  std::unique_lock lock(mu_);
  room_.wait(lock, [&] { return !writing_ || waiting_.size() < kMaxWaiting; });
  waiting_.append(line);
  if (writing_) return;
  writing_ = true;
  while (!waiting_.empty()) {
    batch_.swap(waiting_);
    // Unlocked during the system call, so that other threads can fill waiting_ meanwhile.
    lock.unlock();
    WriteAll(batch_);
    batch_.clear();
    // The swap passes this buffer back to waiting_, so without the cut one burst would keep its
    // memory for good.
    if (batch_.capacity() > kKeptCapacity) batch_.shrink_to_fit();
    lock.lock();
    room_.notify_all();
  }
  writing_ = false;
}

// Errors other than an interruption or a full non-blocking descriptor drop the bytes, as stdio
// would.
void LineWriter::WriteAll(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace logging
