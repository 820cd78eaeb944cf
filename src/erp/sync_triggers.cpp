/*
 * Connects committed writes to the ERP syncs by registering callbacks on the post-commit seam. The
 * callbacks share one immutable copy of the dependencies through a shared pointer, so a task that
 * is already queued keeps them alive after this object is gone.
 */
#include "erp/sync_triggers.hpp"

#include <memory>

#include "app/request_values.hpp"
#include "erp/bill_type.hpp"

namespace erp {
namespace {

constexpr std::int64_t kPartMaster = 5;
constexpr const char* kPartsCharge = "partsCharge";

using Deps = std::shared_ptr<const SyncDeps>;

std::optional<db::Task> PartsChargeTrigger(const Deps& deps, const nlohmann::json& body) {
  // A static fallback lets the reference below bind without copying; with no parammaps in the
  // body, the null value stands in for it.
  static const nlohmann::json none;
  auto maps = body.find("parammaps");
  const nlohmann::json& parammaps = maps != body.end() ? *maps : none;
  if (app::Integer(parammaps, "statue") != 1) return std::nullopt;
  // The id and statue are copied into the task, which runs later and so must not refer to the
  // request body.
  return db::Task([deps, id = app::Text(parammaps, "id"), statue = app::Text(parammaps, "statue")] {
    (void)EASBillSync(*deps, kPartMaster, id, statue);  // logs its failure
  });
}

}  // namespace

SyncTriggers::SyncTriggers(db::PostCommit& seam, SyncDeps sync_deps) : seam_(seam) {
  auto deps = std::make_shared<const SyncDeps>(std::move(sync_deps));
  // Cleared first, so that an earlier registration for partsCharge does not stay beside this one.
  seam_.ClearWriteTriggers(kPartsCharge);
  seam_.RegisterWriteTrigger(kPartsCharge,
                             [deps](const nlohmann::json& body) { return PartsChargeTrigger(deps, body); });
  seam_.RegisterPartPushHandover(
      [deps](const std::string& id, const std::string& statue) { (void)EASBillSync(*deps, kPartMaster, id, statue); });
  seam_.RegisterBillHandover([deps](const nlohmann::json& body) { BillType(*deps, body); });
}

SyncTriggers::~SyncTriggers() {
  seam_.ClearWriteTriggers(kPartsCharge);
  seam_.RegisterPartPushHandover({});
  seam_.RegisterBillHandover({});
}

}  // namespace erp
