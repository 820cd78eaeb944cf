#pragma once
// The ERP bill sync row.
#include "app/services.hpp"
#include "http/router.hpp"

namespace erp {

// POST /authdata/EasSync, syncing through the services' bill sync (which must be set).
void AddErpRoutes(http::RouterGroup& authdata, const app::Services& services);

}  // namespace erp
