/*
 * Keeps two process-wide handover callbacks behind one shared mutex and wraps them as tasks to run
 * later. Registering takes the lock exclusively and replaces the previous callback; making a task
 * takes it shared and gives nullopt when nothing is registered.
 */
#include "restful/exec_handovers.hpp"

#include <mutex>
#include <shared_mutex>

namespace restful {
namespace {

struct Registry {
  std::shared_mutex mu;
  BillHandover bill;
  PartPushHandover part_push;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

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
  // The task owns copies of callback and body, so it runs without the lock and outlives the
  // caller's arguments.
  return Task([run = registry().bill, body] { run(body); });
}

std::optional<Task> PartPushHandoverTask(std::string id, std::string statue) {
  std::shared_lock lock(registry().mu);
  if (!registry().part_push) return std::nullopt;
  return Task([run = registry().part_push, id = std::move(id), statue = std::move(statue)] { run(id, statue); });
}

}  // namespace restful
