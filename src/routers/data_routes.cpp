/*
 * Fills the group it is given with the data, import, store and equipment routes. Many handlers are
 * the same functions that the authdata group binds, so changing one affects both groups.
 */
#include "api/data_api.hpp"
#include "api/standards.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   data.POST("/GetDataByName", handler);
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
  AddStoreRoutes(data, StoreRoutes::kData);
  data.POST("/Equipment", api::Equipment);
  data.POST("/StandardPart", api::StandardPart);
  data.POST("/PastureDepartment", api::PastureDepartment);
  // Clients must send the path exactly as spelled here; it differs from the handler's name.
  data.POST("/updateAndInster", api::UpdateAndInsert);
}

}  // namespace routers
