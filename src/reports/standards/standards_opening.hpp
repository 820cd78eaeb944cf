#pragma once
// The opening step of the standards handlers: the body read.
#include <optional>

#include "app/json_body.hpp"
#include "app/services.hpp"
#include "db_driver/engine.hpp"
#include "http/context.hpp"

namespace reports::standards {

struct Request {
  db_driver::Engine& engine;
  app::JsonBody body;
};

// The services' engine and the request's body; none when the body's read answered.
std::optional<Request> OpenRequest(http::Context& c, const app::Services& services);

}  // namespace reports::standards
