#pragma once
// The token middleware of the route groups /authdata and /thi.
#include "http/context.hpp"

namespace jwt {

// Checks the request header "token": with a valid token the login name is stored under
// "jwt_username" and the chain goes on; else the chain stops with
// {"code":400|20001|20002,"data":null,"msg":"登录超时"} under HTTP 200.
http::Handler JWT();

}  // namespace jwt
