#include "data_api/routes.hpp"

#include "data_api/data_api.hpp"

namespace data_api {

void AddAuthdataRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/rolemenus", app::Bind(services, GetRecuDataByName));
  authdata.POST("/GetRecuDataByName", app::Bind(services, GetRecuDataByName));
  authdata.POST("/GetDataByName", app::Bind(services, GetDataByName));
  authdata.POST("/GetDataByNames", app::Bind(services, GetDataByNames));
  authdata.POST("/PostDataByName", app::Bind(services, PostDataByName));
  authdata.POST("/PostThirdPartyData", app::Bind(services, PostThirdPartyData));
  authdata.POST("/PostDataByNames", app::Bind(services, PostDataByNames));
  authdata.POST("/GetUpkeepPlan", app::Bind(services, GetUpkeepPlan));
  authdata.POST("/GetAccount", app::Bind(services, GetAccount));
  authdata.POST("/ImportExcel", app::Bind(services, ImportExcel), http::Blocking::kMay, http::Uploads::kYes);
  authdata.POST("/testdata", app::Bind(services, TestData));
  authdata.POST("/Testpartitions", app::Bind(services, Testpartitions));
  authdata.POST("/UpdateDataRelation", app::Bind(services, UpdateDataRelation));
  authdata.POST("/GetDataByNameForm", app::Bind(services, GetDataByNameForm));
  authdata.POST("/PostDataByNameForm", app::Bind(services, PostDataByNameForm));
  authdata.POST("/ExecDataByConfig", app::Bind(services, ExecDataByConfig));
}

void AddDataRoutes(http::RouterGroup& data, const app::Services& services) {
  data.POST("/getdata", app::Bind(services, GetData));
  data.POST("/GetDataByName", app::Bind(services, GetDataByName));
  data.POST("/GetDataByNames", app::Bind(services, GetDataByNames));
  data.POST("/PostDataByName", app::Bind(services, PostDataByName));
  data.POST("/PostDataByNames", app::Bind(services, PostDataByNames));
  data.POST("/ImportExcel", app::Bind(services, ImportExcel), http::Blocking::kMay, http::Uploads::kYes);
  data.POST("/testdata", app::Bind(services, TestData));
  data.POST("/ExecDataByConfig", app::Bind(services, ExecDataByConfig));
  data.POST("/GetDataByNameForm", app::Bind(services, GetDataByNameForm));
  data.POST("/PostDataByNameForm", app::Bind(services, PostDataByNameForm));
}

void AddThiRoutes(http::RouterGroup& thi, const app::Services& services) {
  thi.POST("/GetDataByName", app::Bind(services, GetDataByName));
  thi.POST("/PostDataByName", app::Bind(services, PostDataByName));
}

void AddOpenApiRoutes(http::RouterGroup& openapi, const app::Services& services) {
  openapi.POST("/GetDataByName", app::Bind(services, GetDataByNameOPEN));
  openapi.POST("/PostDataByName", app::Bind(services, PostDataByNameOPEN));
}

}  // namespace data_api
