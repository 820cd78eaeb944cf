/*
 * Fills the group it is given with the data, account, report, import and store routes, binding
 * each path to a handler from the api headers. It adds no check of its own, so the prefix and any
 * guard must come from the caller.
 */
#include "api/auth.hpp"
#include "api/data_api.hpp"
#include "api/download_mail_report.hpp"
#include "api/eas_sync.hpp"
#include "api/reportform/reportform.hpp"
#include "api/store_api.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   authdata.POST("/GetDataByName", handler);
void AddAuthdataRoutes(http::RouterGroup& authdata) {
  // Shares its handler with /GetRecuDataByName below, so a change to that handler changes both
  // paths.
  authdata.POST("/rolemenus", api::GetRecuDataByName);
  authdata.GET("/userinfo", api::GetUserinfo);
  authdata.POST("/logout", api::UserLogout);
  authdata.POST("/GetRecuDataByName", api::GetRecuDataByName);
  authdata.POST("/GetDataByName", api::GetDataByName);
  authdata.POST("/GetDataByNames", api::GetDataByNames);
  authdata.POST("/PostDataByName", api::PostDataByName);
  authdata.POST("/PostThirdPartyData", api::PostThirdPartyData);
  authdata.POST("/PostDataByNames", api::PostDataByNames);
  authdata.POST("/GetUpkeepPlan", api::GetUpkeepPlan);
  authdata.POST("/GetAccount", api::GetAccount);
  // The one row here with extra arguments: it is marked as a handler that may block and that takes
  // uploads.
  authdata.POST("/ImportExcel", api::ImportExcel, http::Blocking::kMay, http::Uploads::kYes);
  authdata.POST("/testdata", api::TestData);
  authdata.POST("/Testpartitions", api::Testpartitions);
  authdata.POST("/UpdateDataRelation", api::UpdateDataRelation);
  authdata.POST("/GetDataByNameForm", api::GetDataByNameForm);
  authdata.POST("/PostDataByNameForm", api::PostDataByNameForm);
  authdata.POST("/ExecDataByConfig", api::ExecDataByConfig);
  authdata.POST("/GetReportform", api::GetReportform);
  // Store routes are registered by a shared function; the enum value tells it which group it is
  // filling.
  AddStoreRoutes(authdata, StoreRoutes::kAuthdata);
  authdata.POST("/downloadmailreport", api::DownloadMailReport);
  authdata.POST("/EasSync", api::EasSync);
}

}  // namespace routers
