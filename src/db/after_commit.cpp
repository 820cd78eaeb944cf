#include "db/after_commit.hpp"

#include <exception>

#include "console/console.hpp"

namespace db {

void CommitTasks::Run() {
  for (auto& [pool, task] : tasks_) {
    Task copy = task;
    if (pool->Post(std::move(task))) continue;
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
