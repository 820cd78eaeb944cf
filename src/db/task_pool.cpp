/*
 * Runs posted tasks on a fixed set of threads. Post queues a task and wakes one worker, which runs
 * it outside the lock.
 */
#include "db/task_pool.hpp"

namespace db {

TaskPool::TaskPool(std::size_t threads, std::size_t max_queued) : max_queued_(max_queued) {
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mu_);
    queue_.clear();
  }
  // Clearing the queue can make the pool idle without a worker noticing, so waiters in Drain are
  // woken here.
  idle_.notify_all();
  for (auto& w : workers_) w.request_stop();
  wake_.notify_all();
  workers_.clear();  // joins
}

bool TaskPool::Post(std::function<void()> task, db_driver::RequestLimits limits) {
  {
    std::lock_guard lock(mu_);
    if (queue_.size() >= max_queued_) return false;
    queue_.push_back({std::move(task), limits});
  }
  wake_.notify_one();
  return true;
}

void TaskPool::Drain() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void TaskPool::Work(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (true) {
    wake_.wait(lock, stop, [this] { return !queue_.empty(); });
    if (stop.stop_requested()) return;
    auto queued = std::move(queue_.front());
    queue_.pop_front();
    // Raised under the same lock that removes the task, so Drain cannot see an empty queue and no
    // running task in between.
    ++running_;
    lock.unlock();
    // An exception leaving a thread's function would end the process.
    try {
      db_driver::CarriedRequest request(queued.limits);
      queued.task();
    } catch (...) {
    }
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace db
