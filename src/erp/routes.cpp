/*
 * Adds the EasSync handler, bound to the services, to the given router group.
 */
#include "erp/routes.hpp"

#include "erp/eas_sync.hpp"

namespace erp {

void AddErpRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/EasSync", app::Bind(services, EasSync));
}

}  // namespace erp
