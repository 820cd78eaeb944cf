/*
 * Puts the JWT check on a route group, as guard and as middleware.
 */
#include "middleware/jwt/jwt.hpp"
#include "routers/routes.hpp"

namespace routers {

http::Handler TokenMiddleware() { return jwt::JWT(); }

void UseTokenCheck(http::RouterGroup& group) {
  group.Guard(jwt::Guard());
  group.Use(TokenMiddleware());
}

}  // namespace routers
