#pragma once
// Taking an ERP session from the keeper and sending a bill JSON text with it.
#include <string>

#include "e/result.hpp"
#include "erp/erp.hpp"

namespace erp {

inline constexpr const char* kLoginFailed = "eas登录失败";

// A usable session id from the keeper, or "eas登录失败".
e::Result<std::string> TakeSession(Erp& erp);

// importBill of one JSON text; a refusal is logged at ERROR and returned.
e::Status SendBill(Erp& erp, const std::string& session_id, const std::string& json, const std::string& bill_type);

// synMaterial of one material record at url (the keeper's address when empty); a refusal is
// logged at ERROR and returned.
e::Status SendParts(Erp& erp, const std::string& session_id, const Parts& parts, const std::string& url);

}  // namespace erp
