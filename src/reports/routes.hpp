#pragma once
// The report and standards rows.
#include "app/services.hpp"
#include "http/router.hpp"

namespace reports {

// POST /authdata/GetReportform.
void AddReportRoutes(http::RouterGroup& authdata, const app::Services& services);
// The standards rows of "/data": Equipment, StandardPart, PastureDepartment, updateAndInster.
void AddStandardsRoutes(http::RouterGroup& data, const app::Services& services);

}  // namespace reports
