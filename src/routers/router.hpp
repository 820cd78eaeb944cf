#pragma once
// The service's router: global chain, mode, static mounts, API viewer and route table.
#include "http/router.hpp"
#include "routers/middleware.hpp"

namespace routers {

// Builds the router from setting::ServerSetting (RunMode, NoAuth), setting::CommSetting.PortName and
// setting::CurrentPath. An unknown RunMode ends the process with a message naming it.
http::Router InitRouter();

}  // namespace routers
