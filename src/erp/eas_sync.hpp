#pragma once
// POST /authdata/EasSync: one bill sync run for the request and waited for.
#include <memory>

#include "app/services.hpp"
#include "erp/erp.hpp"
#include "http/context.hpp"

namespace erp {

// Body {"typeIn": kind, "billCode": code}; answers "成功", or "fail" with the sync's error text.
// The sync runs with the services' engine and [server] EasUrlTem and with the ERP client the
// route was registered with (none: every call to the ERP fails, so the sync fails with "eas登录失败").
void EasSync(http::Context& c, const app::Services& services, const std::shared_ptr<erp::Erp>& client);

}  // namespace erp
