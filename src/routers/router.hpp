#pragma once
// The service's router: global chain, mode, static mounts, API viewer and route table.
#include <memory>

#include "app/services.hpp"
#include "erp/erp.hpp"
#include "http/router.hpp"
#include "middleware/middleware.hpp"
#include "positioning/serial_loop.hpp"

namespace routers {

// Builds the router from the services' server settings (RunMode, NoAuth), serial PortName and
// program directory, and hands the services to the route table. An unknown RunMode ends the
// process with a message naming it. The serial routes join when PortName is set and the serial
// loop is given. EasSync syncs through `erp` (none: its syncs fail at the ERP log-in).
http::Router InitRouter(const app::Services& services, std::shared_ptr<positioning::SerialLoop> serial = nullptr,
                        std::shared_ptr<erp::Erp> erp = nullptr);

}  // namespace routers
