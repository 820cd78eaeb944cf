#include "erp/sync_triggers.hpp"

#include <memory>

#include "app/request_values.hpp"
#include "db/post_commit.hpp"
#include "erp/bill_type.hpp"

namespace erp {
namespace {

constexpr std::int64_t kPartMaster = 5;
constexpr const char* kPartsCharge = "partsCharge";

using Deps = std::shared_ptr<const SyncDeps>;

std::optional<restful::Task> PartsChargeTrigger(const Deps& deps, const nlohmann::json& body) {
  static const nlohmann::json none;
  auto maps = body.find("parammaps");
  const nlohmann::json& parammaps = maps != body.end() ? *maps : none;
  if (restful::Integer(parammaps, "statue") != 1) return std::nullopt;
  return restful::Task([deps, id = restful::Text(parammaps, "id"), statue = restful::Text(parammaps, "statue")] {
    (void)EASBillSync(*deps, kPartMaster, id, statue);  // logs its failure
  });
}

}  // namespace

SyncTriggers::SyncTriggers(SyncDeps sync_deps) {
  auto deps = std::make_shared<const SyncDeps>(std::move(sync_deps));
  restful::ClearWriteTriggers(kPartsCharge);
  restful::RegisterWriteTrigger(kPartsCharge,
                                [deps](const nlohmann::json& body) { return PartsChargeTrigger(deps, body); });
  restful::RegisterPartPushHandover(
      [deps](const std::string& id, const std::string& statue) { (void)EASBillSync(*deps, kPartMaster, id, statue); });
  restful::RegisterBillHandover([deps](const nlohmann::json& body) { BillType(*deps, body); });
}

SyncTriggers::~SyncTriggers() {
  restful::ClearWriteTriggers(kPartsCharge);
  restful::RegisterPartPushHandover({});
  restful::RegisterBillHandover({});
}

}  // namespace erp
