#include "erp/sync_triggers.hpp"

#include "app/request_values.hpp"
#include "db/exec_handovers.hpp"
#include "db/write_triggers.hpp"
#include "erp/bill_sync.hpp"
#include "erp/bill_type.hpp"

namespace erp {
namespace {

constexpr std::int64_t kPartMaster = 5;

std::optional<restful::Task> PartsChargeTrigger(const nlohmann::json& body) {
  static const nlohmann::json none;
  auto maps = body.find("parammaps");
  const nlohmann::json& parammaps = maps != body.end() ? *maps : none;
  if (restful::Integer(parammaps, "statue") != 1) return std::nullopt;
  return restful::Task([id = restful::Text(parammaps, "id"), statue = restful::Text(parammaps, "statue")] {
    (void)EASBillSync(kPartMaster, id, statue);  // logs its failure
  });
}

}  // namespace

// Registering again replaces the earlier registrations.
void RegisterSyncTriggers() {
  restful::ClearWriteTriggers("partsCharge");
  restful::RegisterWriteTrigger("partsCharge", PartsChargeTrigger);
  restful::RegisterPartPushHandover(
      [](const std::string& id, const std::string& statue) { (void)EASBillSync(kPartMaster, id, statue); });
  restful::RegisterBillHandover([](const nlohmann::json& body) { BillType(body); });
}

}  // namespace erp
