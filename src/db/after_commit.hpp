#pragma once
// Work that a request starts only once its transaction has been committed: it runs on a small
// background pool, and the answer does not wait for it.
#include <functional>
#include <vector>

#include "db/task_pool.hpp"

namespace db {

using Task = std::function<void()>;

// The process-wide pool of after-commit tasks (never destroyed, so the process can end while
// a task still runs).
TaskPool& AfterCommitPool();

// The tasks one transaction registers: started on the pool by Run, dropped by Discard. A task
// that finds the pool's queue full runs at once on the caller's thread, so that none is lost.
class CommitTasks {
 public:
  void Add(Task task) { tasks_.push_back(std::move(task)); }
  bool empty() const { return tasks_.empty(); }
  void Run(TaskPool& pool = AfterCommitPool());
  void Discard() { tasks_.clear(); }

 private:
  std::vector<Task> tasks_;
};

}  // namespace db
