#include "api/auth.hpp"
#include "api/data_api.hpp"
#include "api/download_mail_report.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   authdata.POST("/GetDataByName", handler);
void AddAuthdataRoutes(http::RouterGroup& authdata) {
  authdata.GET("/userinfo", api::GetUserinfo);
  authdata.POST("/logout", api::UserLogout);
  authdata.POST("/GetDataByName", api::GetDataByName);
  authdata.POST("/GetDataByNames", api::GetDataByNames);
  authdata.POST("/PostDataByName", api::PostDataByName);
  authdata.POST("/PostDataByNames", api::PostDataByNames);
  authdata.POST("/GetAccount", api::GetAccount);
  authdata.POST("/downloadmailreport", api::DownloadMailReport);
}

}  // namespace routers
