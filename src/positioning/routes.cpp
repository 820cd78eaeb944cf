#include "positioning/routes.hpp"

#include "positioning/positioning.hpp"

namespace positioning {

void AddSerialRoutes(http::RouterGroup& root, const app::Services& services, std::shared_ptr<SerialLoop> serial) {
  AskReader ask = [serial = std::move(serial)](std::int64_t id) { return serial->Ask(id); };
  auto comm = [ask, services](http::Context& c) { ProcessHttp(c, services, ask); };
  auto cps = [ask, services](http::Context& c) { ProcessHttpCPS(c, services, ask); };
  // The exchange waits up to 10 s on the port: on a lane of its own, not on the database's workers.
  root.GET("/comm/:id/:x/:y/", comm, http::Blocking::kLongWait);
  root.POST("/comm/:id/:x/:y/", comm, http::Blocking::kLongWait);
  root.GET("/cps/:id/:limit", cps, http::Blocking::kLongWait);
  root.POST("/cps/:id/:limit", cps, http::Blocking::kLongWait);
}

}  // namespace positioning
