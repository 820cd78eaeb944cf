/*
 * Turns a failed database step into a log line and an answer. The log gets the raw message and the
 * caller the translated one, so the original text is found only in the log. The transaction
 * variants add their own step around the same two helpers.
 */
#include "app/db_failure.hpp"

#include "db/errmsg.hpp"
#include "db_driver/result_memory.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace app {
namespace {

void LogFailure(std::string_view lead, const std::string& message, const std::source_location& where) {
  if (!lead.empty()) logging::Error({std::string(lead), where}, message);
}

// A request whose rows found no room in the server's memory is answered 503, as a body would be.
void AnswerTranslated(const Reply& reply, db::ErrorTexts& errors, const std::string& message, std::string_view suffix) {
  // Checked before translating: a refused memory budget answers with the bare status, and both
  // message and suffix are dropped.
  if (db_driver::ResultBudgetRefused()) return reply.C.status_only(503);
  reply.Response(200, e::ERROR, errors.geterrmsg(message) + std::string(suffix));
}

}  // namespace

void AnswerDbError(const Reply& reply, db::ErrorTexts& errors, const std::string& message, std::string_view lead,
                   std::string_view suffix, std::source_location where) {
  LogFailure(lead, message, where);
  AnswerTranslated(reply, errors, message, suffix);
}

void AnswerTxError(const Reply& reply, db::ErrorTexts& errors, db::TxGuard& tx, const e::Error& error, TxEnd end,
                   std::string_view lead, std::string_view suffix, std::source_location where) {
  LogFailure(lead, error.message, where);
  // The guard must know of the error before Commit, which then ends the transaction as failed.
  // Commit's own status is dropped because the answer reports the step's error.
  tx.Fail(error);
  if (end == TxEnd::kNow) (void)tx.Commit();
  AnswerTranslated(reply, errors, error.message, suffix);
}

bool AnswerFailedBegin(const Reply& reply, db::ErrorTexts& errors, const db::TxGuard& tx, std::source_location where) {
  // Meant for right after the guard is made: an error watched at that point can only come from the
  // begin.
  if (!tx.watched()) return false;
  AnswerDbError(reply, errors, tx.watched()->message, "tx.Begin 事务启动失败__error:", {}, where);
  return true;
}

}  // namespace app
