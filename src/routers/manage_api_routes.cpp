#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   manage_api.POST("/login", handler);  // Auth
void AddManageApiRoutes(http::RouterGroup& manage_api) { (void)manage_api; }

}  // namespace routers
