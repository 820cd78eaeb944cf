#pragma once
// The token check of the route groups /authdata and /thi.
#include "app/services.hpp"
#include "http/context.hpp"
#include "http/router.hpp"

namespace auth {

// At admission, before the body is read: checks the request header "token" and leaves the
// verdict in ctx.verdict; false refuses the request. Tokens are checked with the services'
// JwtSecret against their clock.
http::GuardCheck Guard(const app::Services& services);

// The middleware: with a valid token the login name is set as ctx.login_name (and shown among the
// context values under "jwt_username") and the chain
// goes on; else the chain stops with {"code":400|20001|20002,"data":null,"msg":"登录超时"} under
// HTTP 200. It takes the verdict that Guard left, and checks the header itself when there is none.
http::Handler JWT(const app::Services& services);

}  // namespace auth
