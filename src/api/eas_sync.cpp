/*
 * Runs one ERP bill sync per request: the body's typeIn and billCode go in, and an error that
 * comes back becomes the answer's data. Both outcomes go out under status 200, so a caller tells
 * them apart by the envelope's msg.
 */
#include "api/eas_sync.hpp"

#include "app/reply.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "restful/request_values.hpp"
#include "util/erp/bill_sync.hpp"

namespace api {

void EasSync(http::Context& c) {
  app::Reply reply{c};
  const auto body = restful::ParseBody(c.body);
  const std::int64_t kind = restful::Integer(body, "typeIn");
  const std::string code = restful::Text(body, "billCode");
  logging::Error("EasSync  date: ", kind, code);
  if (auto err = util::erp::EASBillSync(kind, code, "1")) {
    logging::Error("EasSync  err: ", err->message);
    return reply.Response(200, e::ERROR, err->message);
  }
  reply.Response(200, e::SUCCESS, "成功");
}

}  // namespace api
