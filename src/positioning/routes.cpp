#include "positioning/routes.hpp"

#include "positioning/positioning.hpp"

namespace routers {

void AddSerialRoutes(http::RouterGroup& root, const app::Services& services, std::shared_ptr<comm::SerialLoop> serial) {
  api::AskReader ask = [serial = std::move(serial)](std::int64_t id) { return serial->Ask(id); };
  auto comm = [ask, services](http::Context& c) { api::ProcessHttp(c, services, ask); };
  auto cps = [ask](http::Context& c) { api::ProcessHttpCPS(c, ask); };
  root.GET("/comm/:id/:x/:y/", comm);
  root.POST("/comm/:id/:x/:y/", comm);
  root.GET("/cps/:id/:limit", cps);
  root.POST("/cps/:id/:limit", cps);
}

}  // namespace routers
