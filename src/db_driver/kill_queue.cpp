#include "db_driver/kill_queue.hpp"

#include "db_driver/connection.hpp"

namespace db_driver {

KillQueue::KillQueue(const EngineOptions& options, std::function<void(std::unique_ptr<Connection>)> closed)
    : killer_(options), closed_(std::move(closed)) {}

KillQueue::~KillQueue() { Stop(); }

void KillQueue::Add(std::unique_ptr<Connection> conn) {
  std::lock_guard lock(mu_);
  if (stop_) return;  // the engine is going: closed here, the statement ends when the server finds it gone
  waiting_.push_back(std::move(conn));
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  added_.notify_one();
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

void KillQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    added_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    auto conn = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    (void)killer_.Kill(conn->LeftRunning());  // a failed kill leaves it to the server's own end
    closed_(std::move(conn));
    lock.lock();
  }
}

}  // namespace db_driver
