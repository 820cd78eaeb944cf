#include "reports/routes.hpp"

#include "reports/reportform/reportform.hpp"
#include "reports/standards/standards.hpp"

namespace routers {

void AddReportRoutes(http::RouterGroup& authdata) { authdata.POST("/GetReportform", api::GetReportform); }

void AddStandardsRoutes(http::RouterGroup& data) {
  data.POST("/Equipment", api::Equipment);
  data.POST("/StandardPart", api::StandardPart);
  data.POST("/PastureDepartment", api::PastureDepartment);
  data.POST("/updateAndInster", api::UpdateAndInsert);
}

}  // namespace routers
