#pragma once
// POST /authdata/EasSync: one bill sync run for the request and waited for.
#include "app/services.hpp"
#include "http/context.hpp"

namespace erp {

// Body {"typeIn": kind, "billCode": code}; answers "成功", or "fail" with the sync's error text.
// The sync is the services' bill sync, with statue "1".
void EasSync(http::Context& c, const app::Services& services);

}  // namespace erp
