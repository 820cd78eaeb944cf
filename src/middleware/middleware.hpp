#pragma once
// The global middleware that every request passes, in this order: request logger, access logger,
// cross-origin middleware, recovery.
#include <functional>
#include <string_view>

#include "console/console.hpp"
#include "http/context.hpp"
#include "http/router.hpp"

namespace middleware {

// Where a logger writes its lines (each call one whole line, with its line end).
using LineSink = std::function<void(std::string_view line)>;

// After the rest of the chain: "   map[k:v ...] " and a line end, the request's context values in
// ascending key order.
http::Handler RequestLogger(LineSink out = console::WriteStdout);
// After the rest of the chain: time, status, duration, client address, method and path.
http::Handler AccessLogger(LineSink out = console::WriteStdout);
// The cross-origin headers when an Origin came; OPTIONS is answered 200 "Options Request!".
http::Handler Cors();
// A failure thrown by what follows is written to `out` and answered 500 with an empty body,
// unless an answer was already written.
http::Handler Recovery(LineSink out = console::WriteStderr);

// Installs the four on the router, in their order.
void UseGlobalChain(http::Router& router);

}  // namespace middleware
