#include "db/after_commit.hpp"

#include <exception>

#include "console/console.hpp"
#include "db_driver/deadline.hpp"
#include "db_driver/result_memory.hpp"

namespace db {

// The tasks run outside the request that committed: they follow its answer by design (an ERP
// push is owed once the write stands), so neither its deadline nor its result memory bounds them.
void CommitTasks::Run() {
  for (auto& [pool, task] : tasks_) {
    Task copy = task;
    if (pool->Post(std::move(task), db_driver::RequestLimits{})) continue;
    db_driver::CarriedRequest outside(db_driver::RequestLimits{});
    db_driver::ResultCharging uncharged(nullptr);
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
