/*
 * Pushes one part's material record to the ERP. The record comes from the first row of the named
 * statement, and the session from either a fresh log-in at the other address or the shared one.
 */
#include "erp/builders.hpp"
#include "erp/send.hpp"
#include "logging/log.hpp"

namespace erp {
namespace {

Parts MaterialRecord(const TextRow& row) {
  return Parts{Col(row, "materialNumber"), Col(row, "materialName"), Col(row, "materialGroup"),
               Col(row, "model"),          Col(row, "baseUnit"),     Col(row, "kaClass")};
}

// A log-in of its own at the other address, beside the keeper.
e::Result<std::string> LoginAtOtherAddress(Erp& erp, const std::string& url) {
  Login login = erp.LoginAt(url);
  // A session id of six characters or fewer counts as a failed log-in even without an error; the
  // log gets its length, not the id.
  if (login.error || login.session_id.size() < 7) {
    logging::Info("EASWebServiceLogin", login.error.value_or(""), login.session_id.size(), url);
    return e::Error{kLoginFailed};
  }
  return login.session_id;
}

}  // namespace

e::Status CheckEASWebServiceParts(const SyncEnv& env, const std::string& statue, const std::string& sqlname,
                                  const std::string& id) {
  if (statue != "1") return std::nullopt;
  auto rows = BillRows(env.engine, sqlname, id, kPartsTexts);
  if (!rows) return rows.error();
  // A successful BillRows holds at least one row, so front() is valid here; further rows are
  // ignored.
  const Parts parts = MaterialRecord(rows->front());
  if (!env.eas_url_tem.empty()) {
    auto session = LoginAtOtherAddress(env.erp, env.eas_url_tem);
    if (!session) return session.error();
    return SendParts(env.erp, *session, parts, env.eas_url_tem);
  }
  auto session = TakeSession(env.erp);
  if (!session) return session.error();
  return SendParts(env.erp, *session, parts, "");
}

}  // namespace erp
