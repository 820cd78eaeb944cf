#pragma once
// The answer to a failed database step: an error-log line, the error's text as users see it
// (db::ErrorTexts) and the failure envelope, in that order; only the status 503 when the
// request's database rows found no room in the server's memory.
#include <source_location>
#include <string>
#include <string_view>

#include "app/reply.hpp"
#include "db/errmsg.hpp"
#include "db/tx_guard.hpp"
#include "e/result.hpp"

namespace app {

// The log line "[<lead> <message>]" (none when lead is empty), written as from the caller's
// line, then {"code":200,"data":"<translated message><suffix>","msg":"fail"}.
void AnswerDbError(const Reply& reply, db::ErrorTexts& errors, const std::string& message, std::string_view lead = {},
                   std::string_view suffix = {}, std::source_location where = std::source_location::current());

// How the request's transaction ends after a failed step: with the scope that holds it, or at
// once (rolled back, its notice written) before the answer.
enum class TxEnd { kAtScope, kNow };

// A failed step of the request's transaction: the log line, the error watched so that the
// transaction rolls back, the end, then the answer as AnswerDbError gives it.
void AnswerTxError(const Reply& reply, db::ErrorTexts& errors, db::TxGuard& tx, const e::Error& error, TxEnd end,
                   std::string_view lead = {}, std::string_view suffix = {},
                   std::source_location where = std::source_location::current());

// When the transaction's begin failed: the log line "[tx.Begin 事务启动失败__error: <error>]"
// and the answer, and true; false (nothing written) when it began.
bool AnswerFailedBegin(const Reply& reply, db::ErrorTexts& errors, const db::TxGuard& tx,
                       std::source_location where = std::source_location::current());

}  // namespace app
