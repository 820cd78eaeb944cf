#pragma once
// The route table, one function per route group; InitRouter calls each once, in table order.
// Each adds the rows of its group whose handlers exist.
#include <filesystem>
#include <memory>

#include "comm/serial_loop.hpp"
#include "http/router.hpp"

namespace routers {

// "/", "/static", "/datas", "/favicon.ico", "/myMap.json", "/file" and "/uploads" below `base`.
void AddStaticMounts(http::RouterGroup& root, const std::filesystem::path& base);
// Rows without a group: POST /auth, GET /swagger/*any, POST /getopenid/:code.
void AddRootRoutes(http::RouterGroup& root);
// GET and POST /comm/:id/:x/:y/ and /cps/:id/:limit, exchanging through the serial loop; only
// when a serial port is configured.
void AddSerialRoutes(http::RouterGroup& root, std::shared_ptr<comm::SerialLoop> serial);
void AddManageApiRoutes(http::RouterGroup& manage_api);  // "/manage/api"
void AddAuthdataRoutes(http::RouterGroup& authdata);     // "/authdata", behind the token middleware
void AddDataRoutes(http::RouterGroup& data);             // "/data", only in no-auth mode
void AddThiRoutes(http::RouterGroup& thi);               // "/thi", behind the token middleware
void AddOpenApiRoutes(http::RouterGroup& openapi);       // "/openapi"

// The document and picture store's rows of "/authdata" or "/data" (whose upload and removal
// routes have no path parameters, and whose picture route answers GET only).
enum class StoreRoutes { kAuthdata, kData };
void AddStoreRoutes(http::RouterGroup& group, StoreRoutes which);

// The token check in front of "/authdata" and "/thi".
http::Handler TokenMiddleware();
// Puts the token check on a group: made when the header is read, so that a refused request is
// answered before its body, and by the middleware in the chain, which takes that verdict.
void UseTokenCheck(http::RouterGroup& group);

}  // namespace routers
