/*
 * Wraps one database transaction so that each failed step is both reported to the guard and
 * answered to the client. A caller opens the session, runs its statements, asks StillNamed, and
 * commits before it touches any file. After a null session, a Fail or a false Commit the answer is
 * already written, so the caller just returns.
 */
#include "store/removal.hpp"

#include "console/console.hpp"
#include "e/msg.hpp"

namespace store {

RemovalTx::RemovalTx(const app::Reply& reply, db_driver::Engine& engine, Text text)
    : reply_(reply), text_(std::move(text)), tx_(engine, db::Notice::kConsole) {}

db_driver::Session* RemovalTx::OpenSession() {
  if (!tx_.session()) Fail(tx_.watched().value_or(e::Error{"no database session"}));
  return tx_.session();
}

void RemovalTx::Fail(const e::Error& error) {
  tx_.Fail(error);
  reply_.Response(200, e::ERROR, text_(error));
}

bool RemovalTx::Commit() {
  auto err = tx_.Commit();
  if (err) reply_.Response(200, e::ERROR, err->message);
  return !err;
}

e::Result<bool> StillNamed(db_driver::Session& session, const char* count_sql, const std::string& sub,
                           const std::string& name) {
  auto rs = session.Query(count_sql, {sub, name});
  if (!rs) return rs.error();
  const auto* n = rs->rows.empty() ? nullptr : std::get_if<std::int64_t>(&rs->rows[0][0]);
  // A missing or non-integer count is taken as still named, so doubt keeps the file.
  return n == nullptr || *n > 0;
}

void PrintRemoval(const e::Status& removed) {
  console::WriteStdout(removed ? "file remove Error!\n" + removed->message : "file remove OK!");
}

}  // namespace store
