#include "indicator/routes.hpp"

#include "indicator/download_mail_report.hpp"

namespace routers {

void AddIndicatorRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/downloadmailreport", app::Bind(services, api::DownloadMailReport));
}

}  // namespace routers
