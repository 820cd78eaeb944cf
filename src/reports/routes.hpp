#pragma once
// The report and standards rows.
#include "http/router.hpp"

namespace routers {

// POST /authdata/GetReportform.
void AddReportRoutes(http::RouterGroup& authdata);
// The standards rows of "/data": Equipment, StandardPart, PastureDepartment, updateAndInster.
void AddStandardsRoutes(http::RouterGroup& data);

}  // namespace routers
