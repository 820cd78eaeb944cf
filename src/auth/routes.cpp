#include "auth/routes.hpp"

#include "auth/auth.hpp"
#include "auth/jwt.hpp"
#include "auth/openid.hpp"

namespace routers {

void AddLoginRoutes(http::RouterGroup& root, const app::Services& services) {
  root.POST("/auth", app::Bind(services, api::Auth));
  root.POST("/getopenid/:code", api::GetOpenID);
}

void AddManageApiRoutes(http::RouterGroup& manage_api, const app::Services& services) {
  manage_api.POST("/login", app::Bind(services, api::Auth));
}

void AddUserRoutes(http::RouterGroup& authdata) {
  authdata.GET("/userinfo", api::GetUserinfo);
  authdata.POST("/logout", api::UserLogout);
}

http::Handler TokenMiddleware() { return jwt::JWT(); }

void UseTokenCheck(http::RouterGroup& group) {
  group.Guard(jwt::Guard());
  group.Use(TokenMiddleware());
}

}  // namespace routers
