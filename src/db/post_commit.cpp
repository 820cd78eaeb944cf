#include "db/post_commit.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace db {
namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, std::vector<WriteTrigger>> triggers;
  BillHandover bill;
  PartPushHandover part_push;
};

Registry& registry() {
  static Registry r;
  return r;
}

// What the bill sync reads of a body, its first node's name and values, instead of a copy of
// the whole request.
nlohmann::json BillView(const nlohmann::json& body) {
  nlohmann::json view = nlohmann::json::object();
  auto data = body.find("data");
  if (data == body.end() || !data->is_array() || data->empty()) return view;
  const nlohmann::json& first = data->front();
  nlohmann::json node = first.is_object() ? nlohmann::json::object() : first;
  if (first.is_object()) {
    for (const char* key : {"name", "parammaps"})
      if (auto it = first.find(key); it != first.end()) node[key] = *it;
  }
  view["data"] = nlohmann::json::array();
  view["data"].push_back(std::move(node));
  return view;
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
    found = it->second;
  }
  std::vector<Task> tasks;
  for (auto& t : found)
    if (auto task = t(body)) tasks.push_back(std::move(*task));
  return tasks;
}

void RegisterBillHandover(BillHandover handover) {
  std::unique_lock lock(registry().mu);
  registry().bill = std::move(handover);
}

void RegisterPartPushHandover(PartPushHandover handover) {
  std::unique_lock lock(registry().mu);
  registry().part_push = std::move(handover);
}

std::optional<Task> BillHandoverTask(const nlohmann::json& body) {
  std::shared_lock lock(registry().mu);
  if (!registry().bill) return std::nullopt;
  return Task([run = registry().bill, view = BillView(body)] { run(view); });
}

std::optional<Task> PartPushHandoverTask(std::string id, std::string statue) {
  std::shared_lock lock(registry().mu);
  if (!registry().part_push) return std::nullopt;
  return Task([run = registry().part_push, id = std::move(id), statue = std::move(statue)] { run(id, statue); });
}

}  // namespace db
