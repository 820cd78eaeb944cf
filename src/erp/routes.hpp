#pragma once
// The ERP bill sync row.
#include "http/router.hpp"

namespace routers {

// POST /authdata/EasSync.
void AddErpRoutes(http::RouterGroup& authdata);

}  // namespace routers
