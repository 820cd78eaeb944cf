#pragma once
// The on-demand indicator workbook row.
#include "app/services.hpp"
#include "http/router.hpp"

namespace indicator {

// POST /authdata/downloadmailreport.
void AddIndicatorRoutes(http::RouterGroup& authdata, const app::Services& services);

}  // namespace indicator
