#include "db_driver/kill_queue.hpp"

#include <string>
#include <system_error>

#include "console/console.hpp"
#include "db_driver/connection.hpp"

namespace db_driver {

KillQueue::KillQueue(const EngineOptions& options, std::function<void(std::unique_ptr<Connection>)> closed)
    : killer_(options), closed_(std::move(closed)) {}

KillQueue::~KillQueue() { Stop(); }

void KillQueue::Add(std::unique_ptr<Connection> conn) {
  {
    std::lock_guard lock(mu_);
    if (stop_) return;  // the engine is going: closed here, the statement ends when the server finds it gone
    if (StartedLocked()) {
      waiting_.push_back(std::move(conn));
      added_.notify_one();
      return;
    }
  }
  End(std::move(conn));  // no thread of the queue's own: ended on the caller's
}

void KillQueue::Stop() {
  std::deque<std::unique_ptr<Connection>> dropped;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
    dropped.swap(waiting_);
  }
  added_.notify_one();
  if (worker_.joinable()) worker_.join();
}

// With mu_ held: the queue's thread runs, started now when it did not yet; false when it cannot
// start (tried again at the next connection).
bool KillQueue::StartedLocked() {
  if (worker_.joinable()) return true;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error& ex) {
    console::WriteStderr(std::string("database: statement kill thread: ") + ex.what());
    return false;
  }
  return true;
}

void KillQueue::End(std::unique_ptr<Connection> conn) {
  (void)killer_.Kill(conn->LeftRunning());  // a failed kill leaves it to the server's own end
  closed_(std::move(conn));
}

void KillQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    added_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    auto conn = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    End(std::move(conn));
    lock.lock();
  }
}

}  // namespace db_driver
