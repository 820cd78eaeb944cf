#pragma once
// The positioning rows.
#include "app/services.hpp"
#include "http/router.hpp"

namespace positioning {

// GET and POST /comm/:id/:x/:y/ and /cps/:id/:limit, exchanging through the services' serial
// exchange (which must be set).
void AddSerialRoutes(http::RouterGroup& root, const app::Services& services);

}  // namespace positioning
