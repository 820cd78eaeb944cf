#include "erp/routes.hpp"

#include "erp/eas_sync.hpp"

namespace routers {

void AddErpRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/EasSync", app::Bind(services, api::EasSync));
}

}  // namespace routers
