/*
 * Keeps the registered follow-up functions behind a shared mutex and turns them into tasks that a
 * transaction starts after its commit. The Queue methods obtain tasks from the matching Task
 * methods and attach them to the transaction together with the pool. Tasks own copies of the
 * function and its input, so they depend neither on the request body nor on later changes to the
 * registrations.
 */
#include "db/post_commit.hpp"

#include <mutex>

namespace db {
namespace {

// What the bill sync reads of a body, its first node's name and values, instead of a copy of
// the whole request.
nlohmann::json BillView(const nlohmann::json& body) {
  nlohmann::json view = nlohmann::json::object();
  auto data = body.find("data");
  if (data == body.end() || !data->is_array() || data->empty()) return view;
  const nlohmann::json& first = data->front();
  // A first node that is not an object has no members to pick from and is copied whole. Without a
  // non-empty "data" array the view is an empty object.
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

void PostCommit::RegisterWriteTrigger(const std::string& sqlname, WriteTrigger trigger) {
  std::unique_lock lock(mu_);
  triggers_[sqlname].push_back(std::move(trigger));
}

void PostCommit::ClearWriteTriggers(const std::string& sqlname) {
  std::unique_lock lock(mu_);
  triggers_.erase(sqlname);
}

void PostCommit::RegisterBillHandover(BillHandover handover) {
  std::unique_lock lock(mu_);
  bill_ = std::move(handover);
}

void PostCommit::RegisterPartPushHandover(PartPushHandover handover) {
  std::unique_lock lock(mu_);
  part_push_ = std::move(handover);
}

std::vector<Task> PostCommit::WriteTriggerTasks(const std::string& sqlname, const nlohmann::json& body) const {
  std::vector<WriteTrigger> found;
  {
    std::shared_lock lock(mu_);
    auto it = triggers_.find(sqlname);
    if (it == triggers_.end()) return {};
    // Copied so that the triggers run without the lock: one that registers another trigger would
    // otherwise block on the mutex its own thread holds.
    found = it->second;
  }
  std::vector<Task> tasks;
  for (auto& t : found)
    if (auto task = t(body)) tasks.push_back(std::move(*task));
  return tasks;
}

std::optional<Task> PostCommit::BillHandoverTask(const nlohmann::json& body) const {
  std::shared_lock lock(mu_);
  if (!bill_) return std::nullopt;
  // The view is built now, while the body still exists, and only when a handover is registered.
  return Task([run = bill_, view = BillView(body)] { run(view); });
}

std::optional<Task> PostCommit::PartPushHandoverTask(std::string id, std::string statue) const {
  std::shared_lock lock(mu_);
  if (!part_push_) return std::nullopt;
  return Task([run = part_push_, id = std::move(id), statue = std::move(statue)] { run(id, statue); });
}

void PostCommit::QueueWriteTriggers(TxGuard& tx, const std::string& sqlname, const nlohmann::json& body) const {
  for (auto& task : WriteTriggerTasks(sqlname, body)) tx.AfterCommit(pool_, std::move(task));
}

void PostCommit::QueueBillHandover(TxGuard& tx, const nlohmann::json& body) const {
  if (auto task = BillHandoverTask(body)) tx.AfterCommit(pool_, std::move(*task));
}

void PostCommit::QueuePartPush(TxGuard& tx, std::string id, std::string statue) const {
  // The texts are moved along even when nothing is registered, in which case they are simply
  // discarded.
  if (auto task = PartPushHandoverTask(std::move(id), std::move(statue))) tx.AfterCommit(pool_, std::move(*task));
}

}  // namespace db
