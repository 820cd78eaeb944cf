#pragma once
// The transaction of one request: a session of its own, begun at once (the first statement opens
// it on the server), and ended on every way out of the scope that holds it.
#include <optional>

#include "db/after_commit.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace db {

// How a rollback is announced: an error-log line "tx.Begin 事务启动失败__error:" with the
// error, the console line "__error: " and the error, or the standard-error line
// "tx.Begin 事务启动失败__error: " and the error.
enum class Notice { kLog, kConsole, kStderr };

// Watches one error (the begin's, and whatever the handler reports through Fail). On leaving
// the scope: with the error set it writes the notice and rolls back; on an exception it rolls
// back; otherwise it commits and then starts the after-commit tasks. Then the session closes.
// The begin fails when the session's connection died while unused and cannot be made again;
// the session then stays usable in autocommit mode.
//
// A handler that answers with the outcome of its work ends the transaction with Commit before it
// answers, and answers a failed commit as a failure: an answer that reports a write is decided
// only once the write is committed. Every handler that works in a request transaction does so.
class TxGuard {
 public:
  TxGuard(db_driver::Engine& engine, Notice form);
  TxGuard(db_driver::Session session, Notice form);
  ~TxGuard();
  TxGuard(const TxGuard&) = delete;
  TxGuard& operator=(const TxGuard&) = delete;

  // The request's session; null when no connection could be had (the open's error is watched).
  db_driver::Session* session() { return session_ ? &*session_ : nullptr; }
  void Fail(e::Error error) { watched_ = std::move(error); }
  const e::Status& watched() const { return watched_; }
  // A task that starts on the pool only after a successful commit; the pool must outlive the guard.
  void AfterCommit(TaskPool& pool, Task task) { tasks_.Add(pool, std::move(task)); }

  // Ends the transaction now, as leaving the scope would, and gives the commit's error (also
  // written to the error log). Nothing to commit is no error: with the watched error set the
  // transaction is rolled back (a failed begin left the work in autocommit mode, a failed
  // statement is answered by the handler). Later calls and the scope's end do nothing more.
  e::Status Commit();

 private:
  void Begin();
  void End();
  bool ended_ = false;
  e::Status commit_error_;
  std::optional<db_driver::Session> session_;
  e::Status watched_;
  Notice form_;
  int exceptions_at_start_;
  CommitTasks tasks_;
};

// Writes the rollback notice of the given form.
void WriteRollbackNotice(Notice form, const e::Error& error);

}  // namespace db
