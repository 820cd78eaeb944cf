#pragma once
// One bill sync: the bill (or part record) of a kind pushed to the ERP and its outcome recorded
// on the local row (issync = 1, or the failure's text in msg), in a transaction of its own.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "e/result.hpp"
#include "erp/builders.hpp"
#include "models/engine.hpp"

namespace erp {

inline constexpr const char* kUnknownKind = "未知处理类型";

// Kinds 1 to 7 and 10; the bill code is bound as it comes; statue counts for kind 5 only. Gives
// the builder's outcome (an unexpected failure inside is logged and given as an error).
e::Status EASBillSync(const SyncEnv& env, std::int64_t kind, const nlohmann::json& code, const std::string& statue);

// The same on the engine (none: an error), with the process's ERP client (no client: every call
// to the ERP fails, so the sync fails with "eas登录失败") and the URL template.
e::Status EASBillSync(const std::shared_ptr<models::Engine>& engine, const std::string& url_template, std::int64_t kind,
                      const nlohmann::json& code, const std::string& statue);
// The same with the process's engine and [server] EasUrlTem.
e::Status EASBillSync(std::int64_t kind, const nlohmann::json& code, const std::string& statue);

}  // namespace erp
