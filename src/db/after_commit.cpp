#include "db/after_commit.hpp"

#include <exception>

#include "console/console.hpp"

namespace db {

TaskPool& AfterCommitPool() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed: tasks may run as the process ends
  static TaskPool* pool = new TaskPool(4, 1024);
  return *pool;
}

void CommitTasks::Run(TaskPool& pool) {
  for (auto& task : tasks_) {
    Task copy = task;
    if (pool.Post(std::move(task))) continue;
    try {
      copy();
    } catch (const std::exception& e) {
      console::WriteStderr(std::string("after-commit task failed: ") + e.what());
    } catch (...) {
      console::WriteStderr("after-commit task failed");
    }
  }
  tasks_.clear();
}

}  // namespace db
