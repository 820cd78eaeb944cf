#pragma once
// The positioning rows.
#include <memory>

#include "app/services.hpp"
#include "http/router.hpp"
#include "positioning/serial_loop.hpp"

namespace positioning {

// GET and POST /comm/:id/:x/:y/ and /cps/:id/:limit, exchanging through the serial loop.
void AddSerialRoutes(http::RouterGroup& root, const app::Services& services, std::shared_ptr<SerialLoop> serial);

}  // namespace positioning
