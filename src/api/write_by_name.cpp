/*
 * Runs a stored write statement chosen by the body's name plus the route's suffix. Lookup and
 * execution share one transaction session; the body's values are bound to the statement's
 * parameters in between. The code makes no commit call of its own: ending the transaction is left
 * to the guard's scope, which closes after the answer is written.
 */
#include "api/write_by_name.hpp"

#include "app/reply.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "restful/binding.hpp"
#include "restful/errmsg.hpp"
#include "restful/getsql.hpp"
#include "restful/query.hpp"
#include "restful/request_values.hpp"
#include "restful/sqlinit.hpp"
#include "restful/tx_guard.hpp"
#include "restful/write_triggers.hpp"

namespace api {
namespace {

void LogWrite(const http::Context& c, const nlohmann::json& body, const std::string& name,
              const restful::BoundArgs& bound) {
  if (auto shown = restful::BoundForLog(body, bound))
    logging::Info("PostDataByName ", c.values, c.remote_addr, name, *shown);
}

}  // namespace

void WriteByName(http::Context& c, const WriteByNameOptions& options) {
  app::Reply reply{c};
  auto body = restful::ParseBody(c.body);
  std::string name = restful::Text(body, "name") + options.suffix;

  restful::TxGuard tx(*restful::Engine, restful::Notice::Console);
  // The tasks depend on the name and body alone, so they can be queued on the guard before the
  // statement is looked up.
  if (options.runs_write_triggers)
    for (auto& task : restful::WriteTriggerTasks(name, body)) tx.AfterCommit(std::move(task));
  models::Session* session = tx.session();
  restful::ApiSql statement = restful::GetSqlByNameDBT(name, session);
  // An empty statement text ends the request as a success with null data; nothing is bound or
  // executed.
  if (statement.sqlstr.empty()) {
    reply.Response(200, e::SUCCESS, nullptr);
    return;
  }
  auto bound = restful::BindJsonParams(statement.params, body, c);
  LogWrite(c, body, name, bound);
  auto result = restful::ExecQueryT(*session, statement.sqlstr, bound.args);
  if (!result) {
    logging::Error("PostDataByName  err: ", result.error().message);
    // ExecQueryT gets only the session, so the guard learns of the failure through this call. The
    // log keeps the raw message, while the caller gets geterrmsg's text.
    tx.Fail(result.error());
    reply.Response(200, e::ERROR, restful::geterrmsg(result.error().message));
    return;
  }
  reply.Response(200, e::SUCCESS, *result);
}

}  // namespace api
