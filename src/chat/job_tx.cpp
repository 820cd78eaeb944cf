/*
 * Routes each statement to the guard's session while there is one, and otherwise straight to the
 * engine, where it runs on its own.
 */
#include "chat/job_tx.hpp"

namespace chat {

e::Result<db_driver::ResultSet> JobTx::Query(const std::string& sql, const db_driver::Args& args) {
  if (auto* session = guard_.session()) return session->Query(sql, args);
  return engine_.Query(sql, args);
}

e::Result<db_driver::ExecResult> JobTx::Exec(const std::string& sql, const db_driver::Args& args) {
  if (auto* session = guard_.session()) return session->Exec(sql, args);
  return engine_.Exec(sql, args);
}

}  // namespace chat
