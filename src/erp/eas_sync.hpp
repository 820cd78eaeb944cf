#pragma once
// POST /authdata/EasSync: one bill sync run for the request and waited for.
#include "app/services.hpp"
#include "http/context.hpp"

namespace api {

// Body {"typeIn": kind, "billCode": code}; answers "成功", or "fail" with the sync's error text.
void EasSync(http::Context& c, const app::Services& services);

}  // namespace api
