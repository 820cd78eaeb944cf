/*
 * Keeps a process-wide map from statement names to triggers and collects the tasks they ask for.
 */
#include "db/write_triggers.hpp"

#include <map>
#include <shared_mutex>
#include <vector>

namespace restful {
namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, std::vector<WriteTrigger>> triggers;
};

// Built on first use, so registering during static initialisation works too.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterWriteTrigger(const std::string& sqlname, WriteTrigger trigger) {
  std::unique_lock lock(registry().mu);
  registry().triggers[sqlname].push_back(std::move(trigger));
}

void ClearWriteTriggers(const std::string& sqlname) {
  std::unique_lock lock(registry().mu);
  registry().triggers.erase(sqlname);
}

std::vector<Task> WriteTriggerTasks(const std::string& sqlname, const nlohmann::json& body) {
  std::vector<WriteTrigger> found;
  {
    std::shared_lock lock(registry().mu);
    auto it = registry().triggers.find(sqlname);
    if (it == registry().triggers.end()) return {};
    // Copied so that the triggers run without the lock; one that registers another trigger would
    // otherwise block itself.
    found = it->second;
  }
  std::vector<Task> tasks;
  for (auto& t : found)
    if (auto task = t(body)) tasks.push_back(std::move(*task));
  return tasks;
}

}  // namespace restful
