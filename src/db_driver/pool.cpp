/*
 * Lends out connections, with mu_ guarding the idle list and the counters. Acquire takes an idle
 * connection or reserves a place in open_ and connects outside the lock; Release puts it back into
 * idle_, closes it, or passes it to ending_ when its statement still runs. Whoever returns a
 * connection or frees a place signals freed_, on which Acquire waits. With a grace period set, a
 * thread trims the idle list.
 */
#include "db_driver/pool.hpp"

#include <algorithm>

#include "db_driver/deadline.hpp"

namespace db_driver {

Pool::Pool(EngineOptions options) : options_(std::move(options)) {
  if (options_.idle_grace.count() > 0) trimmer_ = std::thread([this] { TrimLoop(); });
}

Pool::~Pool() {
  // Joins the queue's thread first, as it calls Discard, which needs mu_ and freed_ alive.
  ending_.Stop();
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  stopping_.notify_all();
  if (trimmer_.joinable()) trimmer_.join();
}

// With max_idle 2 and five idle, the three oldest past their grace, n stops at 3, since 5 - 3 is
// no longer above 2.
std::vector<std::unique_ptr<Connection>> Pool::TakeExpiredLocked(Clock::time_point now) {
  std::vector<std::unique_ptr<Connection>> expired;
  const std::size_t keep = std::size_t(std::max(options_.max_idle, 0));
  std::size_t n = 0;
  while (idle_.size() - n > keep && idle_[n].since + options_.idle_grace <= now) ++n;
  for (std::size_t i = 0; i < n; ++i) expired.push_back(std::move(idle_[i].conn));
  idle_.erase(idle_.begin(), idle_.begin() + std::ptrdiff_t(n));
  open_ -= int(n);
  return expired;
}

void Pool::TrimLoop() {
  std::unique_lock lock(mu_);
  while (!stop_) {
    stopping_.wait_for(lock, options_.idle_grace);
    auto expired = TakeExpiredLocked(Clock::now());
    if (expired.empty()) continue;
    lock.unlock();
    expired.clear();  // closed outside the lock
    freed_.notify_all();
    lock.lock();
  }
}

std::unique_ptr<Connection> Pool::TakeIdleLocked(bool autocommit) {
  auto it =
      std::find_if(idle_.rbegin(), idle_.rend(), [&](const Idle& i) { return i.conn->Autocommit() == autocommit; });
  // Without a match the most recently used one is taken; otherwise next(it).base() is the forward
  // iterator to the element it refers to.
  auto taken = it == idle_.rend() ? idle_.end() - 1 : std::next(it).base();
  auto conn = std::move(taken->conn);
  idle_.erase(taken);
  return conn;
}

e::Result<std::unique_ptr<Connection>> Pool::Acquire(const Deadline& deadline, bool autocommit) {
  std::unique_lock lock(mu_);
  ++waiting_;
  auto ready = [this] { return !idle_.empty() || !Full(); };
  const bool got = deadline ? freed_.wait_until(lock, *deadline, ready) : (freed_.wait(lock, ready), true);
  --waiting_;
  if (!got) return DeadlineError("while waiting for a free connection");
  if (!idle_.empty()) {
    auto conn = TakeIdleLocked(autocommit);
    conn->set_deadline(deadline);
    return conn;
  }
  // Counted before unlocking, so that callers arriving during the connect cannot exceed max_open.
  ++open_;
  lock.unlock();
  auto conn = Connection::Open(options_, deadline, &killer_);
  if (!conn) {
    lock.lock();
    --open_;
    lock.unlock();
    freed_.notify_one();
  }
  return conn;
}

void Pool::Release(std::unique_ptr<Connection> conn) {
  if (conn->LeftRunning()) return ending_.Add(std::move(conn));
  {
    std::lock_guard lock(mu_);
    // With a grace period max_idle is no limit here; TrimLoop enforces it later.
    const bool room = int(idle_.size()) < options_.max_idle || options_.idle_grace.count() > 0;
    if (conn->Reusable() && room) idle_.push_back({std::move(conn), Clock::now()});
  }
  // Still set only when it was not moved into idle_.
  if (conn) return Discard(std::move(conn));
  freed_.notify_one();
}

void Pool::Discard(std::unique_ptr<Connection> conn) {
  conn.reset();
  {
    std::lock_guard lock(mu_);
    --open_;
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

}  // namespace db_driver
