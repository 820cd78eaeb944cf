/*
 * Recovery comes last so that the loggers outside it still write their lines after a handler
 * throws.
 */
#include "middleware/middleware.hpp"

namespace middleware {

void UseGlobalChain(http::Router& router) {
  router.Use(RequestLogger());
  router.Use(AccessLogger());
  router.Use(Cors());
  router.Use(Recovery());
}

}  // namespace middleware
