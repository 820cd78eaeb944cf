#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   openapi.POST("/GetDataByName", handler);  // GetDataByNameOPEN
void AddOpenApiRoutes(http::RouterGroup& openapi) { (void)openapi; }

}  // namespace routers
