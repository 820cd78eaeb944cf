#pragma once
// The work that follows a committed write and is performed by another system (the ERP bill
// sync and part-master push): registered once at start-up by the code that performs it, queued
// by a handler on its transaction, started only after that transaction has been committed.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/after_commit.hpp"

namespace db {

// The write of a named statement. Given the request body, the task to run after the commit, or
// none when the request does not call for it.
using WriteTrigger = std::function<std::optional<Task>(const nlohmann::json& body)>;

void RegisterWriteTrigger(const std::string& sqlname, WriteTrigger trigger);
void ClearWriteTriggers(const std::string& sqlname);

// The tasks that the triggers of this statement name ask for, given the request body.
std::vector<Task> WriteTriggerTasks(const std::string& sqlname, const nlohmann::json& body);

// The statement-tree executor: the bill sync of a request and the part-master push of each
// batchPartsSH node.
// Given the request body of a committed executor request: of its "data", the first node's "name"
// and "parammaps" (all that the bill sync reads).
using BillHandover = std::function<void(const nlohmann::json& body)>;
// Given the parent row's id and the statue text of a batchPartsSH node that ran.
using PartPushHandover = std::function<void(const std::string& id, const std::string& statue)>;

// An empty function removes the registration.
void RegisterBillHandover(BillHandover handover);
void RegisterPartPushHandover(PartPushHandover handover);

// The task that hands the body's first node over, none while nothing is registered.
std::optional<Task> BillHandoverTask(const nlohmann::json& body);
std::optional<Task> PartPushHandoverTask(std::string id, std::string statue);

}  // namespace db
