/*
 * Reads the body first, so a refused request returns before the engine is fetched; Request keeps
 * that engine by reference.
 */
#include "reports/standards/standards_opening.hpp"

namespace reports::standards {

std::optional<Request> OpenRequest(http::Context& c, const app::Services& services) {
  auto body = app::ReadJsonBodyOrRefuse(c);
  if (!body) return std::nullopt;
  return Request{services.engine(), std::move(*body)};
}

}  // namespace reports::standards
