#include "chat/job_tx.hpp"

namespace wxwork {

e::Result<models::ResultSet> JobTx::Query(const std::string& sql, const models::Args& args) {
  if (auto* session = guard_.session()) return session->Query(sql, args);
  return engine_.Query(sql, args);
}

e::Result<models::ExecResult> JobTx::Exec(const std::string& sql, const models::Args& args) {
  if (auto* session = guard_.session()) return session->Exec(sql, args);
  return engine_.Exec(sql, args);
}

}  // namespace wxwork
