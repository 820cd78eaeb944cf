#include "reports/routes.hpp"

#include "reports/reportform/reportform.hpp"
#include "reports/standards/standards.hpp"

namespace routers {

void AddReportRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/GetReportform", app::Bind(services, api::GetReportform));
}

void AddStandardsRoutes(http::RouterGroup& data, const app::Services& services) {
  data.POST("/Equipment", app::Bind(services, api::Equipment));
  data.POST("/StandardPart", app::Bind(services, api::StandardPart));
  data.POST("/PastureDepartment", app::Bind(services, api::PastureDepartment));
  data.POST("/updateAndInster", app::Bind(services, api::UpdateAndInsert));
}

}  // namespace routers
