#include "auth/routes.hpp"

#include "auth/auth.hpp"
#include "auth/jwt.hpp"
#include "auth/openid.hpp"

namespace routers {

void AddLoginRoutes(http::RouterGroup& root) {
  root.POST("/auth", api::Auth);
  root.POST("/getopenid/:code", api::GetOpenID);
}

void AddManageApiRoutes(http::RouterGroup& manage_api) { manage_api.POST("/login", api::Auth); }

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
