/*
 * Binds the shared services to DownloadMailReport and registers the result as a POST handler.
 */
#include "indicator/routes.hpp"

#include "indicator/download_mail_report.hpp"

namespace indicator {

void AddIndicatorRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/downloadmailreport", app::Bind(services, DownloadMailReport));
}

}  // namespace indicator
