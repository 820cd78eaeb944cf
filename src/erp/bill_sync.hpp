#pragma once
// One bill sync: the bill (or part record) of a kind pushed to the ERP and its outcome recorded
// on the local row (issync = 1, or the failure's text in msg), in a transaction of its own.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/bill_sync.hpp"
#include "e/result.hpp"
#include "erp/builders.hpp"

namespace erp {

inline constexpr const char* kUnknownKind = "未知处理类型";

// Kinds 1 to 7 and 10; the bill code is bound as it comes; statue counts for kind 5 only. Gives
// the builder's outcome (an unexpected failure inside is logged and given as an error).
e::Status EASBillSync(const SyncEnv& env, std::int64_t kind, const nlohmann::json& code, const std::string& statue);

// What a sync run away from its caller's own code holds (the after-commit tasks of the write
// handlers, the EasSync handler's bill sync): the engine, the ERP client and [server] EasUrlTem.
struct SyncDeps {
  std::shared_ptr<db_driver::Engine> engine;  // not null
  std::shared_ptr<Erp> erp;  // none: every call to the ERP fails, so the sync fails with "eas登录失败"
  std::string eas_url_tem;
};

// The same with those.
e::Status EASBillSync(const SyncDeps& deps, std::int64_t kind, const nlohmann::json& code, const std::string& statue);

// The services' bill sync: EASBillSync with the deps it was made with.
class BillSyncer final : public app::BillSync {
 public:
  explicit BillSyncer(SyncDeps deps) : deps_(std::move(deps)) {}
  e::Status Sync(std::int64_t kind, const std::string& code, const std::string& statue) override;

 private:
  const SyncDeps deps_;
};

}  // namespace erp
