/*
 * Reads one named statement for a request and answers its rows as a map-shaped text, a page of
 * another shape, a bare total or a workbook. The lookup runs in a transaction, and except for the
 * workbook the read uses that transaction's session too. Each path commits before it answers
 * success, and the "returntype" and "getTotal" of the body choose the path.
 */
#include "data_api/read_by_name.hpp"

#include "app/db_failure.hpp"
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "data_api/binding.hpp"
#include "data_api/get_data_by_sql.hpp"
#include "data_api/workbook_answer.hpp"
#include "db/statement_store.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

const nlohmann::json& Member(const nlohmann::json& body, const char* key) {
  // Static, so that the reference returned for a missing key stays valid after the call. The key
  // is tested first because reading an absent key from a const JSON object is undefined.
  static const nlohmann::json none;
  return app::Has(body, key) ? body[key] : none;
}

void LogRead(const http::Context& c, const nlohmann::json& body, const std::string& name, const BoundArgs& bound,
             const ReadByNameOptions& options) {
  // The two names are compared with the suffix already appended, since the caller passes the full
  // name.
  if (options.quiet_names && (name == "getNoMesList" || name == "getNoMesCount")) return;
  if (auto shown = BoundForLog(body, bound)) logging::Info("GetDataByName", c.values, c.remote_addr, name, *shown);
}

void AnswerError(const app::Reply& reply, db::ErrorTexts& errors, const std::string& message) {
  app::AnswerDbError(reply, errors, message, "GetDataByName  err: ");
}

}  // namespace

void ReadByName(http::Context& c, db::StatementStore& statements, const ReadByNameOptions& options) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  std::string name = app::Text(body, "name") + options.suffix;
  std::int64_t offset = app::Integer(body, "offset");
  std::int64_t pagecount = app::Integer(body, "pagecount");
  std::string returntype = app::Text(body, "returntype");
  if (returntype.empty()) returntype = "map";
  // Stays empty unless the option is set, so a "getTotal" in the body then has no effect.
  std::string get_total = options.answers_total3 ? app::Text(body, "getTotal") : "";
  if (options.prints_part_class) console::WriteStdout(app::Text(Member(body, "parammaps"), "partClass"));

  db::TxGuard tx(statements.engine(), db::Notice::kLog);
  auto statement = statements.GetSqlByNameDBT(name, tx);
  if (!statement) return AnswerError(reply, statements.errors(), statement.error().message);
  // A name with no statement text is not an error here: the answer is e::SUCCESS with null.
  if (statement->sqlstr.empty()) {
    if (auto err = tx.Commit()) return AnswerError(reply, statements.errors(), err->message);
    reply.Response(200, e::SUCCESS, nullptr);
    return;
  }
  auto bound = BindJsonParams(statement->params, body, c.login_name.value_or(""));
  LogRead(c, body, name, bound, options);

  if (returntype == "xlsx") {
    // The workbook is read on a connection of its own; the transaction holds only the lookup.
    if (auto err = tx.Commit()) return AnswerError(reply, statements.errors(), err->message);
    // Runs after the commit above and takes the engine instead of the session. The arguments were
    // bound earlier and are still owned by this function.
    if (auto err = AnswerWorkbook(c, statements.engine(), statement->sqlstr, bound.args))
      AnswerError(reply, statements.errors(), err->message);
    return;
  }
  db_driver::Session& session = *tx.session();
  // A total needs the page object's "total" member, so "total3" takes the path below even when the
  // shape is a map.
  if (get_total != "total3" && IsMapShape(returntype)) {
    auto text = GetMapTextBySqlT(statement->sqlstr, offset, pagecount, bound.args, session);
    // The commit comes before the read's result is looked at, so when both failed the commit's
    // error is the one answered.
    if (auto err = tx.Commit()) return AnswerError(reply, statements.errors(), err->message);
    if (!text) return AnswerError(reply, statements.errors(), text.error().message);
    // The text is moved into the reply and must not be used after this.
    reply.ResponseRawTaken(200, e::SUCCESS, std::move(text->text));
    return;
  }
  auto page = getDataBySqlT(statement->sqlstr, offset, pagecount, returntype, bound.args, session);
  if (auto err = tx.Commit()) return AnswerError(reply, statements.errors(), err->message);
  if (!page) return AnswerError(reply, statements.errors(), page.error().message);
  // The page was read with the same offset and page size as a plain request; only its "total" is
  // answered.
  if (get_total == "total3") {
    reply.Response(200, e::SUCCESS, nlohmann::json{{"total3", (*page)["total"]}});
    return;
  }
  reply.Response(200, e::SUCCESS, *page);
}

}  // namespace data_api
