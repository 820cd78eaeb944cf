#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   data.POST("/GetDataByName", handler);
void AddDataRoutes(http::RouterGroup& data) { (void)data; }

}  // namespace routers
