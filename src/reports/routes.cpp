/*
 * Ties the report and standards handlers to their POST paths, each bound to the services it runs
 * with. The paths are relative, so the caller must pass the group whose prefix belongs to them.
 */
#include "reports/routes.hpp"

#include "reports/reportform/reportform.hpp"
#include "reports/standards/standards.hpp"

namespace reports {

void AddReportRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/GetReportform", app::Bind(services, reportform::GetReportform));
}

void AddStandardsRoutes(http::RouterGroup& data, const app::Services& services) {
  data.POST("/Equipment", app::Bind(services, standards::Equipment));
  data.POST("/StandardPart", app::Bind(services, standards::StandardPart));
  data.POST("/PastureDepartment", app::Bind(services, standards::PastureDepartment));
  data.POST("/updateAndInster", app::Bind(services, standards::UpdateAndInsert));
}

}  // namespace reports
