#include "indicator/routes.hpp"

#include "indicator/download_mail_report.hpp"

namespace routers {

void AddIndicatorRoutes(http::RouterGroup& authdata) { authdata.POST("/downloadmailreport", api::DownloadMailReport); }

}  // namespace routers
