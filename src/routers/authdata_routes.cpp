#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   authdata.POST("/GetDataByName", handler);
void AddAuthdataRoutes(http::RouterGroup& authdata) { (void)authdata; }

}  // namespace routers
