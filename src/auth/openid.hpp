#pragma once
#include "app/services.hpp"
#include "http/context.hpp"

namespace auth {

// POST /getopenid/:code: the openid of a mini-program sign-in code, or why none came.
void GetOpenID(http::Context& c, const app::Services& services);

}  // namespace auth
