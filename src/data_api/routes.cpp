#include "data_api/routes.hpp"

#include "data_api/data_api.hpp"

namespace routers {

void AddAuthdataRoutes(http::RouterGroup& authdata) {
  authdata.POST("/rolemenus", api::GetRecuDataByName);
  authdata.POST("/GetRecuDataByName", api::GetRecuDataByName);
  authdata.POST("/GetDataByName", api::GetDataByName);
  authdata.POST("/GetDataByNames", api::GetDataByNames);
  authdata.POST("/PostDataByName", api::PostDataByName);
  authdata.POST("/PostThirdPartyData", api::PostThirdPartyData);
  authdata.POST("/PostDataByNames", api::PostDataByNames);
  authdata.POST("/GetUpkeepPlan", api::GetUpkeepPlan);
  authdata.POST("/GetAccount", api::GetAccount);
  authdata.POST("/ImportExcel", api::ImportExcel, http::Blocking::kMay, http::Uploads::kYes);
  authdata.POST("/testdata", api::TestData);
  authdata.POST("/Testpartitions", api::Testpartitions);
  authdata.POST("/UpdateDataRelation", api::UpdateDataRelation);
  authdata.POST("/GetDataByNameForm", api::GetDataByNameForm);
  authdata.POST("/PostDataByNameForm", api::PostDataByNameForm);
  authdata.POST("/ExecDataByConfig", api::ExecDataByConfig);
}

void AddDataRoutes(http::RouterGroup& data) {
  data.POST("/getdata", api::GetData);
  data.POST("/GetDataByName", api::GetDataByName);
  data.POST("/GetDataByNames", api::GetDataByNames);
  data.POST("/PostDataByName", api::PostDataByName);
  data.POST("/PostDataByNames", api::PostDataByNames);
  data.POST("/ImportExcel", api::ImportExcel, http::Blocking::kMay, http::Uploads::kYes);
  data.POST("/testdata", api::TestData);
  data.POST("/ExecDataByConfig", api::ExecDataByConfig);
  data.POST("/GetDataByNameForm", api::GetDataByNameForm);
  data.POST("/PostDataByNameForm", api::PostDataByNameForm);
}

void AddThiRoutes(http::RouterGroup& thi) {
  thi.POST("/GetDataByName", api::GetDataByName);
  thi.POST("/PostDataByName", api::PostDataByName);
}

void AddOpenApiRoutes(http::RouterGroup& openapi) {
  openapi.POST("/GetDataByName", api::GetDataByNameOPEN);
  openapi.POST("/PostDataByName", api::PostDataByNameOPEN);
}

}  // namespace routers
