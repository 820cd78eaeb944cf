#pragma once
// The data API's rows of each group.
#include "app/services.hpp"
#include "http/router.hpp"

namespace data_api {

void AddAuthdataRoutes(http::RouterGroup& authdata,
                       const app::Services& services);                       // "/authdata", behind the token check
void AddDataRoutes(http::RouterGroup& data, const app::Services& services);  // "/data", only in no-auth mode
void AddThiRoutes(http::RouterGroup& thi, const app::Services& services);    // "/thi", behind the token check
void AddOpenApiRoutes(http::RouterGroup& openapi, const app::Services& services);  // "/openapi"

}  // namespace data_api
