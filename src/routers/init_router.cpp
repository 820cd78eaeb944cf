/*
 * Assembles the whole router from the services: run mode, global chain, static mounts, then the
 * route groups. Settings decide whether the serial routes and the /data group exist at all. The
 * only failure is an unknown run mode, found before anything is built.
 */
#include <cstdio>
#include <string>

#include "auth/routes.hpp"
#include "console/console.hpp"
#include "data_api/routes.hpp"
#include "docs/docs.hpp"
#include "erp/routes.hpp"
#include "indicator/routes.hpp"
#include "positioning/routes.hpp"
#include "reports/routes.hpp"
#include "routers/router.hpp"
#include "routers/routes.hpp"
#include "routers/run_mode.hpp"
#include "store/routes.hpp"

namespace routers {

namespace {

// Only the method goes through the fixed buffer, padded to six columns; the path is appended as a
// string, so a long one is not cut.
void PrintRoute(const std::string& method, const std::string& path, std::size_t handlers) {
  char line[64];
  std::snprintf(line, sizeof line, "[debug] %-6s ", method.c_str());
  console::WriteStdout(std::string(line) + path + " --> " + std::to_string(handlers) + " handlers\n");
}

}  // namespace

e::Result<http::Router> InitRouter(const app::Services& services) {
  const auto& server = services.server;
  auto mode = ParseRunMode(server.RunMode);
  if (!mode) return mode.error();
  http::Router router;
  middleware::UseGlobalChain(router);
  // Set before the first route is added, so that the hook is in place for all the registrations
  // below.
  if (*mode == RunMode::kDebug) router.on_route(PrintRoute);

  auto root = router.Root();
  const std::filesystem::path base(services.program_dir);
  AddStaticMounts(root, base, services.clock);
  auth::AddLoginRoutes(root, services);
  root.GET("/swagger/*any", docs::Viewer(base / "swagger"), http::Blocking::kNever);
  if (!services.comm.PortName.empty() && services.serial) positioning::AddSerialRoutes(root, services);

  auto manage_api = router.Group("/manage/api");
  auth::AddManageApiRoutes(manage_api, services);

  auto authdata = router.Group("/authdata");
  // /authdata and /thi get the token check before their routes are added; keep that order when
  // adding a group that needs it.
  auth::UseTokenCheck(authdata, services);
  auth::AddUserRoutes(authdata, services);
  data_api::AddAuthdataRoutes(authdata, services);
  reports::AddReportRoutes(authdata, services);
  store::AddStoreRoutes(authdata, services, store::StoreRoutes::kAuthdata);
  indicator::AddIndicatorRoutes(authdata, services);
  erp::AddErpRoutes(authdata, services);

  // With NoAuth at zero or below, the /data group is not registered at all.
  if (server.NoAuth > 0) {
    console::WriteStderr("WARNING: NoAuth is set: the /data API answers without log-in\n");
    auto data = router.Group("/data");
    data_api::AddDataRoutes(data, services);
    AddStoreRoutes(data, services, store::StoreRoutes::kData);
    reports::AddStandardsRoutes(data, services);
  }

  auto thi = router.Group("/thi");
  auth::UseTokenCheck(thi, services);
  data_api::AddThiRoutes(thi, services);

  auto openapi = router.Group("/openapi");
  data_api::AddOpenApiRoutes(openapi, services);
  return router;
}

}  // namespace routers
