#pragma once
// The global middleware that every request passes, in this order: request logger, access logger,
// cross-origin middleware, recovery.
#include <functional>
#include <string_view>

#include "http/context.hpp"
#include "http/router.hpp"

namespace routers {

// Where a logger writes its lines (each call one whole line, with its line end).
using LineSink = std::function<void(std::string_view line)>;
void WriteStdout(std::string_view line);
void WriteStderr(std::string_view line);

// While one is alive, the lines that its thread writes through WriteStdout are kept and go out
// together, in their order, when the outermost one ends; on a server's I/O thread, once the
// requests ready on its loop are answered too: many requests' log lines in one write.
class StdoutBatch {
 public:
  StdoutBatch();
  ~StdoutBatch();
  StdoutBatch(const StdoutBatch&) = delete;
  StdoutBatch& operator=(const StdoutBatch&) = delete;
};

// After the rest of the chain: "   map[k:v ...] " and a line end, the request's context values in
// ascending key order.
http::Handler RequestLogger(LineSink out = WriteStdout);
// After the rest of the chain: time, status, duration, client address, method and path.
http::Handler AccessLogger(LineSink out = WriteStdout);
// The cross-origin headers when an Origin came; OPTIONS is answered 200 "Options Request!".
http::Handler Cors();
// A failure thrown by what follows is written to `out` and answered 500 with an empty body,
// unless an answer was already written.
http::Handler Recovery(LineSink out = WriteStderr);

// Installs the four on the router, in their order.
void UseGlobalChain(http::Router& router);

}  // namespace routers
