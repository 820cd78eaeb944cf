#pragma once
// The ERP bill sync row.
#include "app/services.hpp"
#include "http/router.hpp"

namespace routers {

// POST /authdata/EasSync.
void AddErpRoutes(http::RouterGroup& authdata, const app::Services& services);

}  // namespace routers
