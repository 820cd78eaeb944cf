#include "docs/docs.hpp"
#include "routers/routes.hpp"
#include "setting/setting.hpp"

namespace routers {

void AddRootRoutes(http::RouterGroup& root) {
  // POST /auth (Auth) and POST /getopenid/:code (GetOpenID) join here with their handlers.
  root.GET("/swagger/*any", docs::Viewer(std::filesystem::path(setting::CurrentPath) / "swagger"));
}

}  // namespace routers
