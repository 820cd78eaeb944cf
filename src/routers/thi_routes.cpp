#include "api/data_api.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   thi.POST("/GetDataByName", handler);
void AddThiRoutes(http::RouterGroup& thi) {
  thi.POST("/GetDataByName", api::GetDataByName);
  thi.POST("/PostDataByName", api::PostDataByName);
}

}  // namespace routers
