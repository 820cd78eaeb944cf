#pragma once
// The ERP bill sync row.
#include <memory>

#include "app/services.hpp"
#include "erp/erp.hpp"
#include "http/router.hpp"

namespace erp {

// POST /authdata/EasSync, syncing through `client` (none: the syncs fail at the ERP log-in).
void AddErpRoutes(http::RouterGroup& authdata, const app::Services& services, std::shared_ptr<erp::Erp> client);

}  // namespace erp
