#pragma once
// The service's router: global chain, mode, static mounts, API viewer and route table.
#include <memory>

#include "http/router.hpp"
#include "middleware/middleware.hpp"
#include "positioning/serial_loop.hpp"

namespace routers {

// Builds the router from setting::ServerSetting (RunMode, NoAuth), setting::CommSetting.PortName and
// setting::CurrentPath. An unknown RunMode ends the process with a message naming it. The serial
// routes join when PortName is set and the serial loop is given.
http::Router InitRouter(std::shared_ptr<comm::SerialLoop> serial = nullptr);

}  // namespace routers
