/*
 * Registers log-in, the API viewer and the openid lookup on the root group; the viewer's folder
 * lies below setting::CurrentPath.
 */
#include "api/auth.hpp"
#include "api/openid.hpp"
#include "docs/docs.hpp"
#include "routers/routes.hpp"
#include "setting/setting.hpp"

namespace routers {

void AddRootRoutes(http::RouterGroup& root) {
  root.POST("/auth", api::Auth);
  root.GET("/swagger/*any", docs::Viewer(std::filesystem::path(setting::CurrentPath) / "swagger"),
           http::Blocking::kNever);
  root.POST("/getopenid/:code", api::GetOpenID);
}

}  // namespace routers
