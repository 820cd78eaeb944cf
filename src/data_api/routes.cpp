/*
 * Registers the POST paths of the data API, with one function for each router group. Handlers that
 * need the application services go through app::Bind, while the others are passed as they are.
 * Several groups share handlers, so a change to one handler shows under every path that names it.
 */
#include "data_api/routes.hpp"

#include "data_api/data_api.hpp"

namespace data_api {

// The paths rolemenus and GetRecuDataByName lead to the same handler.
void AddAuthdataRoutes(http::RouterGroup& authdata, const app::Services& services) {
  authdata.POST("/rolemenus", GetRecuDataByName);
  authdata.POST("/GetRecuDataByName", GetRecuDataByName);
  authdata.POST("/GetDataByName", app::Bind(services, GetDataByName));
  authdata.POST("/GetDataByNames", GetDataByNames);
  authdata.POST("/PostDataByName", app::Bind(services, PostDataByName));
  authdata.POST("/PostThirdPartyData", app::Bind(services, PostThirdPartyData));
  authdata.POST("/PostDataByNames", PostDataByNames);
  authdata.POST("/GetUpkeepPlan", app::Bind(services, GetUpkeepPlan));
  authdata.POST("/GetAccount", app::Bind(services, GetAccount));
  // Unlike the other rows of this group, this one passes flags for blocking work and for uploads.
  authdata.POST("/ImportExcel", app::Bind(services, ImportExcel), http::Blocking::kMay, http::Uploads::kYes);
  authdata.POST("/testdata", TestData);
  authdata.POST("/Testpartitions", app::Bind(services, Testpartitions));
  authdata.POST("/UpdateDataRelation", app::Bind(services, UpdateDataRelation));
  authdata.POST("/GetDataByNameForm", GetDataByNameForm);
  authdata.POST("/PostDataByNameForm", PostDataByNameForm);
  authdata.POST("/ExecDataByConfig", app::Bind(services, ExecDataByConfig));
}

// Every path here except getdata is also a path of the authdata group with the same handler, so a
// handler edit must suit both.
void AddDataRoutes(http::RouterGroup& data, const app::Services& services) {
  data.POST("/getdata", GetData);
  data.POST("/GetDataByName", app::Bind(services, GetDataByName));
  data.POST("/GetDataByNames", GetDataByNames);
  data.POST("/PostDataByName", app::Bind(services, PostDataByName));
  data.POST("/PostDataByNames", PostDataByNames);
  data.POST("/ImportExcel", app::Bind(services, ImportExcel), http::Blocking::kMay, http::Uploads::kYes);
  data.POST("/testdata", TestData);
  data.POST("/ExecDataByConfig", app::Bind(services, ExecDataByConfig));
  data.POST("/GetDataByNameForm", GetDataByNameForm);
  data.POST("/PostDataByNameForm", PostDataByNameForm);
}

void AddThiRoutes(http::RouterGroup& thi, const app::Services& services) {
  thi.POST("/GetDataByName", app::Bind(services, GetDataByName));
  thi.POST("/PostDataByName", app::Bind(services, PostDataByName));
}

// The path names match those of the thi group, but they lead to the OPEN handlers.
void AddOpenApiRoutes(http::RouterGroup& openapi, const app::Services& services) {
  openapi.POST("/GetDataByName", app::Bind(services, GetDataByNameOPEN));
  openapi.POST("/PostDataByName", app::Bind(services, PostDataByNameOPEN));
}

}  // namespace data_api
