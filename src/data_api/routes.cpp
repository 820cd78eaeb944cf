#include "data_api/routes.hpp"

#include "data_api/data_api.hpp"

namespace routers {

void AddAuthdataRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/rolemenus", api::GetRecuDataByName);
  authdata.POST("/GetRecuDataByName", api::GetRecuDataByName);
  authdata.POST("/GetDataByName", app::Bind(services, api::GetDataByName));
  authdata.POST("/GetDataByNames", api::GetDataByNames);
  authdata.POST("/PostDataByName", app::Bind(services, api::PostDataByName));
  authdata.POST("/PostThirdPartyData", app::Bind(services, api::PostThirdPartyData));
  authdata.POST("/PostDataByNames", api::PostDataByNames);
  authdata.POST("/GetUpkeepPlan", app::Bind(services, api::GetUpkeepPlan));
  authdata.POST("/GetAccount", app::Bind(services, api::GetAccount));
  authdata.POST("/ImportExcel", api::ImportExcel, http::Blocking::kMay, http::Uploads::kYes);
  authdata.POST("/testdata", api::TestData);
  authdata.POST("/Testpartitions", app::Bind(services, api::Testpartitions));
  authdata.POST("/UpdateDataRelation", app::Bind(services, api::UpdateDataRelation));
  authdata.POST("/GetDataByNameForm", api::GetDataByNameForm);
  authdata.POST("/PostDataByNameForm", api::PostDataByNameForm);
  authdata.POST("/ExecDataByConfig", app::Bind(services, api::ExecDataByConfig));
}

void AddDataRoutes(http::RouterGroup& data, const app::Services& services) {
  data.POST("/getdata", api::GetData);
  data.POST("/GetDataByName", app::Bind(services, api::GetDataByName));
  data.POST("/GetDataByNames", api::GetDataByNames);
  data.POST("/PostDataByName", app::Bind(services, api::PostDataByName));
  data.POST("/PostDataByNames", api::PostDataByNames);
  data.POST("/ImportExcel", api::ImportExcel, http::Blocking::kMay, http::Uploads::kYes);
  data.POST("/testdata", api::TestData);
  data.POST("/ExecDataByConfig", app::Bind(services, api::ExecDataByConfig));
  data.POST("/GetDataByNameForm", api::GetDataByNameForm);
  data.POST("/PostDataByNameForm", api::PostDataByNameForm);
}

void AddThiRoutes(http::RouterGroup& thi, const app::Services& services) {
  thi.POST("/GetDataByName", app::Bind(services, api::GetDataByName));
  thi.POST("/PostDataByName", app::Bind(services, api::PostDataByName));
}

void AddOpenApiRoutes(http::RouterGroup& openapi, const app::Services& services) {
  openapi.POST("/GetDataByName", app::Bind(services, api::GetDataByNameOPEN));
  openapi.POST("/PostDataByName", app::Bind(services, api::PostDataByNameOPEN));
}

}  // namespace routers
