/*
 * Lends connections to sessions and takes them back, with one mutex guarding the idle list and the
 * counters. `open_` counts connections in use, idle ones and those still being opened.
 */
#include "models/pool.hpp"

namespace models {

e::Result<std::unique_ptr<Connection>> Pool::Acquire() {
  std::unique_lock lock(mu_);
  ++waiting_;
  // With max_open at 0 or below Full() is never true, so nobody waits here.
  freed_.wait(lock, [this] { return !idle_.empty() || !Full(); });
  --waiting_;
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    return conn;
  }
  // The place is taken before unlocking, so other threads cannot exceed the limit while this one
  // connects without holding the lock.
  ++open_;
  lock.unlock();
  auto conn = Connection::Open(options_);
  if (!conn) {
    lock.lock();
    --open_;
    lock.unlock();
    // The failed attempt gave its place back, so a waiting thread may now try.
    freed_.notify_one();
  }
  return conn;
}

void Pool::Release(std::unique_ptr<Connection> conn) {
  // Declared outside the locked block so that a surplus connection is destroyed only after the
  // lock is released.
  std::unique_ptr<Connection> closing;
  {
    std::lock_guard lock(mu_);
    if (conn->Reusable() && int(idle_.size()) < options_.max_idle) {
      idle_.push_back(std::move(conn));
    } else {
      closing = std::move(conn);
      --open_;
    }
  }
  freed_.notify_one();
}

int Pool::open() const {
  std::lock_guard lock(mu_);
  return open_;
}

int Pool::idle() const {
  std::lock_guard lock(mu_);
  return int(idle_.size());
}

int Pool::waiting() const {
  std::lock_guard lock(mu_);
  return waiting_;
}

}  // namespace models
