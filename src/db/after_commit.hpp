#pragma once
// Work that a request starts only once its transaction has been committed: it runs on a small
// background pool, and the answer does not wait for it.
#include <cstddef>
#include <functional>
#include <vector>

#include "db/task_pool.hpp"

namespace db {

using Task = std::function<void()>;

// The size of the service's pool of after-commit tasks (its owner makes it).
inline constexpr std::size_t kAfterCommitThreads = 4;
inline constexpr std::size_t kAfterCommitQueue = 1024;

// The tasks one transaction registers, each with the pool it runs on: started there by Run,
// dropped by Discard. A task that finds its pool's queue full runs at once on the caller's
// thread, so that none is lost. The pools must outlive the Run.
class CommitTasks {
 public:
  void Add(TaskPool& pool, Task task) { tasks_.push_back({&pool, std::move(task)}); }
  bool empty() const { return tasks_.empty(); }
  void Run();
  void Discard() { tasks_.clear(); }

 private:
  struct Queued {
    TaskPool* pool;
    Task task;
  };
  std::vector<Queued> tasks_;
};

}  // namespace db
