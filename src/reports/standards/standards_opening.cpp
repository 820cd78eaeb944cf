#include "reports/standards/standards_opening.hpp"

#include "e/msg.hpp"

namespace reports::standards {

db_driver::Engine* OpenEngine(const app::Services& services, const app::Reply& reply) {
  if (!services.engine) {
    reply.Response(200, e::ERROR, "the database engine is not open");
    return nullptr;
  }
  return services.engine.get();
}

std::optional<Request> OpenRequest(http::Context& c, const app::Services& services, const app::Reply& reply) {
  db_driver::Engine* engine = OpenEngine(services, reply);
  if (engine == nullptr) return std::nullopt;
  auto body = app::ReadJsonBodyOrRefuse(c);
  if (!body) return std::nullopt;
  return Request{*engine, std::move(*body)};
}

}  // namespace reports::standards
