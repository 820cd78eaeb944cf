#pragma once
// Work that follows a committed write of a named statement (such as a push to another system):
// registered by statement name at start-up, queued on the write's transaction by the handler,
// started only after that transaction has been committed.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db/after_commit.hpp"

namespace restful {

// Given the request body, the task to run after the commit, or none when the request does not call for it.
using WriteTrigger = std::function<std::optional<Task>(const nlohmann::json& body)>;

void RegisterWriteTrigger(const std::string& sqlname, WriteTrigger trigger);
void ClearWriteTriggers(const std::string& sqlname);

// The tasks that the triggers of this statement name ask for, given the request body.
std::vector<Task> WriteTriggerTasks(const std::string& sqlname, const nlohmann::json& body);

}  // namespace restful
