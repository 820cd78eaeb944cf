/*
 * Answers a locating request: the id goes to the serial exchange, and the frame that comes back
 * goes with the limit to savePointData, whose JSON becomes the reply's data. Bad parameters are
 * answered before the port is asked.
 */
#include "app/reply.hpp"
#include "e/msg.hpp"
#include "positioning/fingerprints.hpp"
#include "positioning/positioning.hpp"

namespace positioning {

void ProcessHttpCPS(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto params = IntegerParams(c, {"id", "limit"});
  if (!params) return reply.Response(200, e::INVALID_PARAMS, "id and limit must be integers");
  auto frame = services.serial->Ask((*params)[0]);
  if (!frame) return reply.Response(200, e::ERROR, "超时");
  auto located = savePointData(services.engine(), *frame, (*params)[1]);
  if (!located) return reply.Response(200, e::ERROR, located.error().message);
  reply.Response(200, e::SUCCESS, *located);
}

}  // namespace positioning
