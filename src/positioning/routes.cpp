#include "positioning/routes.hpp"

#include "positioning/positioning.hpp"

namespace positioning {

void AddSerialRoutes(http::RouterGroup& root, const app::Services& services) {
  auto comm = app::Bind(services, ProcessHttp);
  auto cps = app::Bind(services, ProcessHttpCPS);
  // The exchange waits up to 10 s on the port: on a lane of its own, not on the database's workers.
  root.GET("/comm/:id/:x/:y/", comm, http::Blocking::kLongWait);
  root.POST("/comm/:id/:x/:y/", comm, http::Blocking::kLongWait);
  root.GET("/cps/:id/:limit", cps, http::Blocking::kLongWait);
  root.POST("/cps/:id/:limit", cps, http::Blocking::kLongWait);
}

}  // namespace positioning
