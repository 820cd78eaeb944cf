#pragma once
// Work that a request starts only once its transaction has been committed: it runs on a small
// background pool, never on the request's own task, and the answer never waits for it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace restful {

using Task = std::function<void()>;

// A fixed set of worker threads with a bounded queue; Submit waits while the queue is full.
class TaskPool {
 public:
  TaskPool(std::size_t workers, std::size_t max_queued);
  ~TaskPool();  // runs what is queued, then joins
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void Submit(Task task);

 private:
  void Work();
  std::mutex mu_;
  std::condition_variable ready_, room_;
  std::deque<Task> queue_;
  std::size_t max_queued_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The process-wide pool of after-commit tasks (never destroyed, so the process can end while
// a task still runs).
TaskPool& AfterCommitPool();

// The tasks one transaction registers; started on the pool by Run, dropped by Discard.
class CommitTasks {
 public:
  void Add(Task task) { tasks_.push_back(std::move(task)); }
  bool empty() const { return tasks_.empty(); }
  void Run(TaskPool& pool = AfterCommitPool());
  void Discard() { tasks_.clear(); }

 private:
  std::vector<Task> tasks_;
};

}  // namespace restful
