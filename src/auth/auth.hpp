#pragma once
// Log-in and the handlers about the signed-in user.
#include "app/services.hpp"
#include "http/context.hpp"

namespace auth {

// POST /auth and POST /manage/api/login: checks the user name and password and answers a token.
void Auth(http::Context& c, const app::Services& services);
// GET /authdata/userinfo: the signed-in user's row with its enabled roles.
void GetUserinfo(http::Context& c, const app::Services& services);
// POST /authdata/logout: the fixed log-out answer (the token stays valid until it expires).
void UserLogout(http::Context& c, const app::Services& services);

}  // namespace auth
