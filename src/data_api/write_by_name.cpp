/*
 * Runs one stored statement, found by name, with parameters taken from the JSON body. Lookup,
 * execution and commit share one transaction, and a failure in any of them is answered through
 * AnswerFailure.
 */
#include "data_api/write_by_name.hpp"

#include "app/db_failure.hpp"
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "db/post_commit.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

void LogWrite(const http::Context& c, const nlohmann::json& body, const std::string& name, const BoundArgs& bound) {
  // Nothing is logged when BoundForLog yields no text.
  if (auto shown = BoundForLog(body, bound)) logging::Info("PostDataByName ", c.values, c.remote_addr, name, *shown);
}

// The write did not happen: the transaction is rolled back on the way out.
void AnswerFailure(const app::Reply& reply, db::ErrorTexts& errors, db::TxGuard& tx, const e::Error& error) {
  app::AnswerTxError(reply, errors, tx, error, app::TxEnd::kAtScope, "PostDataByName  err: ");
}

}  // namespace

void WriteByName(http::Context& c, db::StatementStore& statements, const WriteByNameOptions& options) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  std::string name = app::Text(body, "name") + options.suffix;

  db::TxGuard tx(statements.engine(), db::Notice::kConsole);
  // Queued before the statement is looked up, under the name with its suffix, so the triggers are
  // in place for either commit below.
  if (options.write_triggers) options.write_triggers->QueueWriteTriggers(tx, name, body);
  auto statement = statements.GetSqlByNameDBT(name, tx);
  if (!statement) return AnswerFailure(reply, statements.errors(), tx, statement.error());
  // An empty statement is no error: the transaction still commits, and the answer is a success
  // with null data.
  if (statement->sqlstr.empty()) {
    if (auto err = tx.Commit()) return AnswerFailure(reply, statements.errors(), tx, *err);
    reply.Response(200, e::SUCCESS, nullptr);
    return;
  }
  // Without a login the binding receives an empty name.
  auto bound = BindJsonParams(statement->params, body, c.login_name.value_or(""));
  LogWrite(c, body, name, bound);
  auto result = db::ExecQueryT(*tx.session(), statement->sqlstr, bound.args);
  if (!result) return AnswerFailure(reply, statements.errors(), tx, result.error());
  if (auto err = tx.Commit()) return AnswerFailure(reply, statements.errors(), tx, *err);
  // Reached only after the commit, so a success answer means the write is stored.
  reply.Response(200, e::SUCCESS, *result);
}

}  // namespace data_api
