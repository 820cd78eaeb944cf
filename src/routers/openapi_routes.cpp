#include "api/data_api.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   openapi.POST("/GetDataByName", handler);  // GetDataByNameOPEN
void AddOpenApiRoutes(http::RouterGroup& openapi) {
  openapi.POST("/GetDataByName", api::GetDataByNameOPEN);
  openapi.POST("/PostDataByName", api::PostDataByNameOPEN);
}

}  // namespace routers
