#include "middleware/jwt/jwt.hpp"
#include "routers/routes.hpp"

namespace routers {

http::Handler TokenMiddleware() { return jwt::JWT(); }

}  // namespace routers
