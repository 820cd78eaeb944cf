#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   thi.POST("/GetDataByName", handler);
void AddThiRoutes(http::RouterGroup& thi) { (void)thi; }

}  // namespace routers
