/*
 * Answers a fingerprint request: it parses the path, asks the serial exchange for the id's reply
 * frame and passes that to saveData with x and y. Each failure is answered with HTTP status 200
 * and an error code in the reply.
 */
#include "app/reply.hpp"
#include "e/msg.hpp"
#include "positioning/fingerprints.hpp"
#include "positioning/positioning.hpp"

namespace positioning {

void ProcessHttp(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto params = IntegerParams(c, {"id", "x", "y"});
  if (!params) return reply.Response(200, e::INVALID_PARAMS, "id, x and y must be integers");
  const std::int64_t x = (*params)[1], y = (*params)[2];
  auto frame = services.serial->Ask((*params)[0]);
  if (!frame) return reply.Response(200, e::ERROR, "超时");
  auto saved = saveData(services.engine(), *frame, x, y);
  if (!saved) return reply.Response(200, e::ERROR, saved.error().message);
  reply.Response(200, e::SUCCESS, *saved);
}

}  // namespace positioning
