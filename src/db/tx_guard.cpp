/*
 * Settles a request's transaction through End, called by Commit or else by the destructor. End
 * rolls back on a watched error or an unwinding exception and commits otherwise; the queued tasks
 * run only after a successful commit.
 */
#include "db/tx_guard.hpp"

#include <exception>

#include "console/console.hpp"
#include "logging/log.hpp"

namespace db {

TxGuard::TxGuard(db_driver::Engine& engine, Notice form)
    : form_(form), exceptions_at_start_(std::uncaught_exceptions()) {
  auto opened = engine.Open();
  if (!opened) {
    watched_ = opened.error();
    return;
  }
  session_.emplace(std::move(opened).value());
  Begin();
}

TxGuard::TxGuard(db_driver::Session session, Notice form)
    : session_(std::move(session)), form_(form), exceptions_at_start_(std::uncaught_exceptions()) {
  Begin();
}

TxGuard::~TxGuard() {
  try {
    if (!ended_) End();
  } catch (...) {
  }
  session_.reset();
}

e::Status TxGuard::Commit() {
  if (!ended_) {
    End();
    ended_ = true;
  }
  return commit_error_;
}

void TxGuard::Begin() {
  if (auto err = session_->Begin()) watched_ = std::move(err);
}

void TxGuard::End() {
  // Compared with the count at construction, not with 0: a guard made while another exception is
  // already unwinding starts at 1 and still commits unless a second one raises it to 2.
  bool unwinding = std::uncaught_exceptions() > exceptions_at_start_;
  if (watched_) {
    tasks_.Discard();
    WriteRollbackNotice(form_, *watched_);
    if (session_) (void)session_->Rollback();  // a failed one is retried by the session's close
    return;
  }
  if (unwinding) {
    tasks_.Discard();
    (void)session_->Rollback();  // a failed one is retried by the session's close
    return;
  }
  if (auto err = session_->Commit()) {
    logging::Error("tx.Commit 事务提交失败__error:", err->message);
    // Also kept as the watched error, so watched() shows the failed commit; copied here because
    // the next line moves it.
    watched_ = err;
    commit_error_ = std::move(err);
    tasks_.Discard();
    return;
  }
  tasks_.Run();
}

void WriteRollbackNotice(Notice form, const e::Error& error) {
  if (form == Notice::kConsole) {
    console::WriteStdout("__error: " + error.message);
    return;
  }
  if (form == Notice::kStderr) {
    console::WriteStderr("tx.Begin 事务启动失败__error: " + error.message);
    return;
  }
  logging::Error("tx.Begin 事务启动失败__error:", error.message);
}

}  // namespace db
