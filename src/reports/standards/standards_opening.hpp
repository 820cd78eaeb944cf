#pragma once
// The opening steps of the standards handlers: the engine check and the body read.
#include <optional>

#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/services.hpp"
#include "db_driver/engine.hpp"
#include "http/context.hpp"

namespace reports::standards {

// The open engine; else null, answered {"code":200,"data":"the database engine is not open","msg":"fail"}.
db_driver::Engine* OpenEngine(const app::Services& services, const app::Reply& reply);

struct Request {
  db_driver::Engine& engine;
  app::JsonBody body;
};

// The engine, then the body, as above; none when either step answered.
std::optional<Request> OpenRequest(http::Context& c, const app::Services& services, const app::Reply& reply);

}  // namespace reports::standards
