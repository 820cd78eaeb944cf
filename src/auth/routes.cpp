/*
 * Ties paths to handlers and puts the token check on groups. The log-in handlers are bound to the
 * services here and get no token check from these functions, since they serve callers who have no
 * token yet.
 */
#include "auth/routes.hpp"

#include "auth/auth.hpp"
#include "auth/jwt.hpp"
#include "auth/openid.hpp"

namespace auth {

void AddLoginRoutes(http::RouterGroup& root, const app::Services& services) {
  root.POST("/auth", app::Bind(services, Auth));
  root.POST("/getopenid/:code", app::Bind(services, GetOpenID));
}

void AddManageApiRoutes(http::RouterGroup& manage_api, const app::Services& services) {
  manage_api.POST("/login", app::Bind(services, Auth));
}

void AddUserRoutes(http::RouterGroup& authdata) {
  authdata.GET("/userinfo", GetUserinfo);
  authdata.POST("/logout", UserLogout);
}

http::Handler TokenMiddleware(const app::Services& services) { return JWT(services); }

void UseTokenCheck(http::RouterGroup& group, const app::Services& services) {
  // Both stages are made from the same services, so they check against the same settings and
  // clock.
  group.Guard(Guard(services));
  group.Use(TokenMiddleware(services));
}

}  // namespace auth
