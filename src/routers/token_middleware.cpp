#include "routers/routes.hpp"

namespace routers {

// Until the token check is built, nothing behind it is let through.
http::Handler TokenMiddleware() {
  return [](http::Context& ctx) {
    ctx.status_only(401);
    ctx.abort();
  };
}

}  // namespace routers
