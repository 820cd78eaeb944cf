/*
 * Posts a transaction's tasks in the order they were added, and runs a task on the calling thread
 * when Post returns false.
 */
#include "restful/after_commit.hpp"

#include <exception>
#include <iostream>

namespace restful {

TaskPool& AfterCommitPool() {
  static TaskPool* pool = new TaskPool(4, 1024);
  return *pool;
}

void CommitTasks::Run(TaskPool& pool) {
  for (auto& task : tasks_) {
    // Post is given the moved original, so the fallback needs its own copy.
    Task copy = task;
    if (pool.Post(std::move(task))) continue;
    try {
      copy();
    } catch (const std::exception& e) {
      std::cerr << "after-commit task failed: " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "after-commit task failed" << std::endl;
    }
  }
  tasks_.clear();
}

}  // namespace restful
