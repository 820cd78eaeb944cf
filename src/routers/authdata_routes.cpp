#include "api/auth.hpp"
#include "routers/routes.hpp"

namespace routers {

// Each row joins here once its handler is built, e.g.
//   authdata.POST("/GetDataByName", handler);
void AddAuthdataRoutes(http::RouterGroup& authdata) {
  authdata.GET("/userinfo", api::GetUserinfo);
  authdata.POST("/logout", api::UserLogout);
}

}  // namespace routers
