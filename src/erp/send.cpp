/*
 * Wraps the Erp calls so that callers get a Result or Status in place of a raw reply. A caller
 * takes a session first and then passes its id to SendBill or SendParts.
 */
#include "erp/send.hpp"

#include "logging/log.hpp"

namespace erp {

e::Result<std::string> TakeSession(Erp& erp) {
  std::string reply = erp.RequestSession();
  // The keeper's own text is dropped here, so the caller sees only kLoginFailed, whatever the
  // cause.
  if (!UsableSession(reply)) return e::Error{kLoginFailed};
  return reply;
}

e::Status SendBill(Erp& erp, const std::string& session_id, const std::string& json, const std::string& bill_type) {
  if (auto refused = erp.InsertPartsuselaid(session_id, json, bill_type)) {
    logging::Error("EASWebServicInsertPartsuselaid", *refused);
    return e::Error{*refused};
  }
  return std::nullopt;
}

e::Status SendParts(Erp& erp, const std::string& session_id, const Parts& parts, const std::string& url) {
  if (auto refused = erp.InsertParts(session_id, parts, url)) {
    logging::Error("EASWebServicInsertParts", *refused);
    return e::Error{*refused};
  }
  return std::nullopt;
}

}  // namespace erp
