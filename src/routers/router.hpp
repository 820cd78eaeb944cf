#pragma once
// The service's router: global chain, mode, static mounts, API viewer and route table.
#include "app/services.hpp"
#include "e/result.hpp"
#include "http/router.hpp"
#include "middleware/middleware.hpp"

namespace routers {

// Builds the router from the services' server settings (RunMode, NoAuth), serial PortName and
// program directory, and hands the services to the route table; an unknown RunMode is an error
// naming it. The serial routes join when PortName is set and the services have a serial exchange.
e::Result<http::Router> InitRouter(const app::Services& services);

}  // namespace routers
