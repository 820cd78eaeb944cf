#include "middleware/middleware.hpp"

namespace routers {

void UseGlobalChain(http::Router& router) {
  router.Use(RequestLogger());
  router.Use(AccessLogger());
  router.Use(Cors());
  router.Use(Recovery());
}

}  // namespace routers
