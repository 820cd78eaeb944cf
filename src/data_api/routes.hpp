#pragma once
// The data API's rows of each group.
#include "http/router.hpp"

namespace routers {

void AddAuthdataRoutes(http::RouterGroup& authdata);  // "/authdata", behind the token check
void AddDataRoutes(http::RouterGroup& data);          // "/data", only in no-auth mode
void AddThiRoutes(http::RouterGroup& thi);            // "/thi", behind the token check
void AddOpenApiRoutes(http::RouterGroup& openapi);    // "/openapi"

}  // namespace routers
