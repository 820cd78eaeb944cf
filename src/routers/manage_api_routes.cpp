#include "api/auth.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built.
void AddManageApiRoutes(http::RouterGroup& manage_api) { manage_api.POST("/login", api::Auth); }

}  // namespace routers
