#include "restful/after_commit.hpp"

#include <exception>
#include <iostream>

namespace restful {

TaskPool::TaskPool(std::size_t workers, std::size_t max_queued) : max_queued_(max_queued ? max_queued : 1) {
  for (std::size_t i = 0; i < (workers ? workers : 1); ++i) threads_.emplace_back([this] { Work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  room_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskPool::Submit(Task task) {
  std::unique_lock lock(mu_);
  room_.wait(lock, [this] { return queue_.size() < max_queued_ || stopping_; });
  if (stopping_) return;
  queue_.push_back(std::move(task));
  lock.unlock();
  ready_.notify_one();
}

void TaskPool::Work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mu_);
      ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    room_.notify_one();
    try {
      task();
    } catch (const std::exception& e) {
      std::cerr << "after-commit task failed: " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "after-commit task failed" << std::endl;
    }
  }
}

TaskPool& AfterCommitPool() {
  static TaskPool* pool = new TaskPool(4, 1024);
  return *pool;
}

void CommitTasks::Run(TaskPool& pool) {
  for (auto& t : tasks_) pool.Submit(std::move(t));
  tasks_.clear();
}

}  // namespace restful
