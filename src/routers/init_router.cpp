#include <cstdio>
#include <cstdlib>
#include <string>

#include "logging/console.hpp"
#include "routers/router.hpp"
#include "routers/routes.hpp"
#include "routers/run_mode.hpp"
#include "setting/setting.hpp"

namespace routers {

namespace {

RunMode ModeOrExit(const std::string& text) {
  auto mode = ParseRunMode(text);
  if (!mode) {
    logging::WriteStderr(mode.error().message);
    std::exit(1);
  }
  return *mode;
}

void PrintRoute(const std::string& method, const std::string& path, std::size_t handlers) {
  char line[64];
  std::snprintf(line, sizeof line, "[debug] %-6s ", method.c_str());
  logging::WriteStdout(std::string(line) + path + " --> " + std::to_string(handlers) + " handlers\n");
}

}  // namespace

http::Router InitRouter(std::shared_ptr<comm::SerialLoop> serial) {
  const auto& server = setting::ServerSetting;
  http::Router router;
  UseGlobalChain(router);
  if (ModeOrExit(server.RunMode) == RunMode::Debug) router.on_route(PrintRoute);

  auto root = router.Root();
  AddStaticMounts(root, std::filesystem::path(setting::CurrentPath));
  AddRootRoutes(root);
  if (!setting::CommSetting.PortName.empty() && serial) AddSerialRoutes(root, std::move(serial));

  auto manage_api = router.Group("/manage/api");
  AddManageApiRoutes(manage_api);

  auto authdata = router.Group("/authdata");
  UseTokenCheck(authdata);
  AddAuthdataRoutes(authdata);

  if (server.NoAuth > 0) {
    logging::WriteStderr("WARNING: NoAuth is set: the /data API answers without log-in\n");
    auto data = router.Group("/data");
    AddDataRoutes(data);
  }

  auto thi = router.Group("/thi");
  UseTokenCheck(thi);
  AddThiRoutes(thi);

  auto openapi = router.Group("/openapi");
  AddOpenApiRoutes(openapi);
  return router;
}

}  // namespace routers
