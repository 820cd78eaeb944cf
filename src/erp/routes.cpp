#include "erp/routes.hpp"

#include "erp/eas_sync.hpp"

namespace routers {

void AddErpRoutes(http::RouterGroup& authdata) { authdata.POST("/EasSync", api::EasSync); }

}  // namespace routers
