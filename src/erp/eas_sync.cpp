/*
 * Runs one bill sync for a request and answers with its outcome, once the sync has ended.
 */
#include "erp/eas_sync.hpp"

#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace erp {

void EasSync(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  // The refusal has already been answered, so nothing more may be written.
  if (!read) return;
  const auto& body = read->value;
  const std::int64_t kind = app::Integer(body, "typeIn");
  const std::string code = app::Text(body, "billCode");
  logging::Error("EasSync  date: ", kind, code);
  if (auto err = services.bill_sync->Sync(kind, code, "1")) {
    logging::Error("EasSync  err: ", err->message);
    // Failures also go out with HTTP status 200; the code in the body tells them apart.
    return reply.Response(200, e::ERROR, err->message);
  }
  reply.Response(200, e::SUCCESS, "成功");
}

}  // namespace erp
