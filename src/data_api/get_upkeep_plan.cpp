/*
 * Answers a page of a named statement read inside one transaction and, when the body has a month,
 * passes that page to the calendar marking. Lookup, read and marking use the same TxGuard, so the
 * commit comes after all three. The "xlsx" type leaves this path after the lookup and runs the
 * statement on the engine.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "data_api/data_api.hpp"
#include "data_api/get_data_by_sql.hpp"
#include "data_api/upkeep_calendar.hpp"
#include "data_api/workbook_answer.hpp"
#include "db/statement_store.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

// The calendar's failures go out as the database gave them, untranslated.
void AnswerError(const app::Reply& reply, const std::string& message) { reply.Response(200, e::ERROR, message); }

}  // namespace

void GetUpkeepPlan(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  std::string name = app::Text(body, "name");
  std::int64_t offset = app::Integer(body, "offset");
  std::int64_t pagecount = app::Integer(body, "pagecount");
  std::string returntype = app::Text(body, "returntype");
  if (returntype.empty()) returntype = "map";
  std::string month = app::Text(body, "month");
  logging::Info("GetUpkeepPlan ", c.values, name, month);

  auto& statements = *services.statements;
  db::TxGuard tx(statements.engine(), db::Notice::kConsole);
  auto statement = statements.GetSqlByNameDBT(name, tx);
  if (!statement) return AnswerError(reply, statement.error().message);
  if (statement->sqlstr.empty()) {
    if (auto err = tx.Commit()) return AnswerError(reply, err->message);
    return reply.Response(200, e::SUCCESS, nullptr);
  }
  auto bound = BindJsonParams(statement->params, body, c.login_name.value_or(""));
  if (returntype == "xlsx") {
    // The workbook reads through the engine and not through tx, so the transaction is ended first
    // instead of staying open during the export.
    if (auto err = tx.Commit()) return AnswerError(reply, err->message);
    if (auto err = AnswerWorkbook(c, statements.engine(), statement->sqlstr, bound.args))
      AnswerError(reply, err->message);
    return;
  }
  db_driver::Session* session = tx.session();
  // The guard's recorded error explains the absent session; the fixed text serves when there is
  // none.
  if (session == nullptr) return AnswerError(reply, tx.watched() ? tx.watched()->message : "no database session");
  auto page = getDataBySqlT(statement->sqlstr, offset, pagecount, returntype, bound.args, *session);
  // Has to run before the commit, as it works on the transaction's session; a failed read or an
  // empty month skips it.
  if (page && !month.empty()) MarkUpkeepCalendar(*session, *page, month, YesterdayText(services.clock));
  // Commit is called even after a failed read, and its error is answered first; the read's own
  // error goes out only when the commit reports none.
  if (auto err = tx.Commit()) return AnswerError(reply, err->message);
  if (!page) return AnswerError(reply, page.error().message);
  reply.Response(200, e::SUCCESS, *page);
}

}  // namespace data_api
