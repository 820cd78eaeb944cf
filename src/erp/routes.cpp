#include "erp/routes.hpp"

#include "erp/eas_sync.hpp"

namespace erp {

void AddErpRoutes(http::RouterGroup& authdata, const app::Services& services, std::shared_ptr<erp::Erp> client) {
  authdata.POST("/EasSync", [services, client = std::move(client)](http::Context& c) { EasSync(c, services, client); });
}

}  // namespace erp
