#include <cstdio>
#include <cstdlib>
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
#include "store/thumbnail_budget.hpp"

namespace routers {

namespace {

RunMode ModeOrExit(const std::string& text) {
  auto mode = ParseRunMode(text);
  if (!mode) {
    console::WriteStderr(mode.error().message);
    std::exit(1);
  }
  return *mode;
}

void PrintRoute(const std::string& method, const std::string& path, std::size_t handlers) {
  char line[64];
  std::snprintf(line, sizeof line, "[debug] %-6s ", method.c_str());
  console::WriteStdout(std::string(line) + path + " --> " + std::to_string(handlers) + " handlers\n");
}

}  // namespace

http::Router InitRouter(const app::Services& services, std::shared_ptr<positioning::SerialLoop> serial,
                        std::shared_ptr<erp::Erp> erp) {
  const auto& server = services.server;
  http::Router router;
  middleware::UseGlobalChain(router);
  if (ModeOrExit(server.RunMode) == RunMode::kDebug) router.on_route(PrintRoute);

  auto root = router.Root();
  const std::filesystem::path base(services.program_dir);
  AddStaticMounts(root, base, services.clock);
  auth::AddLoginRoutes(root, services);
  root.GET("/swagger/*any", docs::Viewer(base / "swagger"), http::Blocking::kNever);
  if (!services.comm.PortName.empty() && serial) AddSerialRoutes(root, services, std::move(serial));

  auto manage_api = router.Group("/manage/api");
  auth::AddManageApiRoutes(manage_api, services);

  auto authdata = router.Group("/authdata");
  auth::UseTokenCheck(authdata, services);
  auth::AddUserRoutes(authdata, services);
  data_api::AddAuthdataRoutes(authdata, services);
  reports::AddReportRoutes(authdata, services);
  // One budget for the thumbnails of both groups' picture uploads.
  auto thumbnails = store::MakeThumbnailBudget(server);
  store::AddStoreRoutes(authdata, services, store::StoreRoutes::kAuthdata, thumbnails);
  indicator::AddIndicatorRoutes(authdata, services);
  AddErpRoutes(authdata, services, std::move(erp));

  if (server.NoAuth > 0) {
    console::WriteStderr("WARNING: NoAuth is set: the /data API answers without log-in\n");
    auto data = router.Group("/data");
    data_api::AddDataRoutes(data, services);
    AddStoreRoutes(data, services, store::StoreRoutes::kData, thumbnails);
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
