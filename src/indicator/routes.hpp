#pragma once
// The on-demand indicator workbook row.
#include "http/router.hpp"

namespace routers {

// POST /authdata/downloadmailreport.
void AddIndicatorRoutes(http::RouterGroup& authdata);

}  // namespace routers
