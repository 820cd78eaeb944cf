#include "routers/routes.hpp"

namespace routers {

// GET and POST /comm/:id/:x/:y/ (ProcessHttp) and /cps/:id/:limit (ProcessHttpCPS) join here once
// their handlers are built.
void AddSerialRoutes(http::RouterGroup& root) { (void)root; }

}  // namespace routers
