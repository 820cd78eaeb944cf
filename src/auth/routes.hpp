#pragma once
// The log-in rows and the token check of the guarded groups.
#include "app/services.hpp"
#include "http/router.hpp"

namespace auth {

// POST /auth and POST /getopenid/:code.
void AddLoginRoutes(http::RouterGroup& root, const app::Services& services);
// POST /manage/api/login.
void AddManageApiRoutes(http::RouterGroup& manage_api, const app::Services& services);
// The signed-in user's rows of "/authdata": userinfo and logout.
void AddUserRoutes(http::RouterGroup& authdata);

// The token check in front of "/authdata" and "/thi".
http::Handler TokenMiddleware(const app::Services& services);
// Puts the token check on a group: made when the header is read, so that a refused request is
// answered before its body, and by the middleware in the chain, which takes that verdict.
void UseTokenCheck(http::RouterGroup& group, const app::Services& services);

}  // namespace auth
