#pragma once
// The opening steps of the standards handlers: the engine check and the body read.
#include <optional>

#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/services.hpp"
#include "http/context.hpp"
#include "models/engine.hpp"

namespace api::standards {

// The open engine; else null, answered {"code":200,"data":"the database engine is not open","msg":"fail"}.
models::Engine* OpenEngine(const app::Services& services, const app::Reply& reply);

// The request's body; none when it was refused, answered with the refusal's status alone.
std::optional<restful::JsonBody> ReadBody(http::Context& c);

struct Request {
  models::Engine& engine;
  restful::JsonBody body;
};

// The engine, then the body, as above; none when either step answered.
std::optional<Request> OpenRequest(http::Context& c, const app::Services& services, const app::Reply& reply);

}  // namespace api::standards
