#pragma once
// The work that follows a committed write and is performed by another system (the ERP bill
// sync and part-master push): registered at start-up by the code that performs it, queued by a
// handler on its transaction, started only after that transaction has been committed.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "db/after_commit.hpp"
#include "db/tx_guard.hpp"

namespace db {

// The write of a named statement. Given the request body, the task to run after the commit, or
// none when the request does not call for it.
using WriteTrigger = std::function<std::optional<Task>(const nlohmann::json& body)>;

// The statement-tree executor: the bill sync of a request and the part-master push of each
// batchPartsSH node.
// Given the request body of a committed executor request: of its "data", the first node's "name"
// and "parammaps" (all that the bill sync reads).
using BillHandover = std::function<void(const nlohmann::json& body)>;
// Given the parent row's id and the statue text of a batchPartsSH node that ran.
using PartPushHandover = std::function<void(const std::string& id, const std::string& statue)>;

// The seam itself: what is registered, and the pool the queued tasks run on. Owned by the
// service's long-lived parts; the pool must outlive it.
class PostCommit {
 public:
  explicit PostCommit(TaskPool& pool) : pool_(pool) {}
  PostCommit(const PostCommit&) = delete;
  PostCommit& operator=(const PostCommit&) = delete;

  void RegisterWriteTrigger(const std::string& sqlname, WriteTrigger trigger);
  void ClearWriteTriggers(const std::string& sqlname);
  // An empty function removes the registration.
  void RegisterBillHandover(BillHandover handover);
  void RegisterPartPushHandover(PartPushHandover handover);

  // The tasks that the triggers of this statement name ask for, given the request body.
  std::vector<Task> WriteTriggerTasks(const std::string& sqlname, const nlohmann::json& body) const;
  // The task that hands the body's first node over, none while nothing is registered.
  std::optional<Task> BillHandoverTask(const nlohmann::json& body) const;
  std::optional<Task> PartPushHandoverTask(std::string id, std::string statue) const;

  // The same tasks queued on the transaction, to start on the pool once it has been committed.
  void QueueWriteTriggers(TxGuard& tx, const std::string& sqlname, const nlohmann::json& body) const;
  void QueueBillHandover(TxGuard& tx, const nlohmann::json& body) const;
  void QueuePartPush(TxGuard& tx, std::string id, std::string statue) const;

 private:
  TaskPool& pool_;
  mutable std::shared_mutex mu_;
  std::map<std::string, std::vector<WriteTrigger>> triggers_;
  BillHandover bill_;
  PartPushHandover part_push_;
};

}  // namespace db
