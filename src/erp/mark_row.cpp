/*
 * Writes a sync's result to its local row. Both entry points build one update statement and pass
 * it to UpdateInOwnTx, which runs it and returns the first error of the update or the commit.
 */
#include "erp/mark_row.hpp"

#include "db/tx_guard.hpp"
#include "logging/log.hpp"

namespace erp {
namespace {

e::Status UpdateInOwnTx(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args) {
  db::TxGuard tx(engine, db::Notice::kConsole);
  // A failed begin is only logged here; it becomes the result when there is no session to run the
  // update on.
  if (tx.watched()) logging::Error("tx.Begin 事务启动失败__error:", tx.watched()->message);
  auto* session = tx.session();
  if (!session) return tx.watched();
  auto done = session->Exec(sql, args);
  if (!done) {
    // Fail must come before Commit, which then rolls back instead of committing.
    tx.Fail(done.error());
    (void)tx.Commit();  // rolls back
    return done.error();
  }
  return tx.Commit();
}

}  // namespace

// A placeholder cannot stand for a table name, so the table is joined into the text while the id
// is bound.
e::Status MarkSynced(db_driver::Engine& engine, const std::string& table, const std::string& id) {
  return UpdateInOwnTx(engine, "update " + table + " set issync = 1 where id =?", {id});
}

// msg holds 500 characters: a longer text (a whole SOAP fault, say) would fail the update.
e::Status MarkFailed(db_driver::Engine& engine, const std::string& table, const std::string& id,
                     const std::string& message) {
  return UpdateInOwnTx(engine, "update " + table + " set msg = LEFT(?, 500) where id =?", {message, id});
}

}  // namespace erp
