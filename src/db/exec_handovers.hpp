#pragma once
// The hand-overs of the statement-tree executor to other systems (the bill sync of a request and
// the part-master push of each batchPartsSH node): registered once at start-up by the code that
// performs them, queued by the executor on its transaction, started only after its commit.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db/after_commit.hpp"

namespace restful {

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

}  // namespace restful
