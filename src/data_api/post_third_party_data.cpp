/*
 * Writes a list of rows through one named statement inside a single transaction. The statement is
 * looked up once on that transaction; each row is then bound, checked against the meter table and
 * written on the same session. The first row that fails ends the request with an error that
 * carries its meter number, and the commit is reached only when every row has been written.
 */
#include <string_view>
#include <vector>

#include "app/db_failure.hpp"
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/data_api.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

const char kMeterCheck[] = "select id from measure where meterNumber = ? and meterType = '电表' and isdel = 0";

// A row value bound as its JSON type: a text, a number as a double, a boolean as 1 or 0, null
// or a missing member as NULL; an object or an array cannot be bound.
e::Result<db_driver::Arg> TypedArg(const nlohmann::json& row, const std::string& name) {
  auto it = row.find(name);
  if (it == row.end() || it->is_null()) return db_driver::Arg{};
  if (it->is_string()) return db_driver::Arg{it->get<std::string>()};
  if (it->is_number()) return db_driver::Arg{it->get<double>()};
  if (it->is_boolean()) return db_driver::Arg{std::int64_t{it->get<bool>() ? 1 : 0}};
  return e::Error{"参数 " + name + " 不能是对象或数组"};
}

// The statement's parameter names split at "," as they are (blanks kept).
std::vector<std::string> RawNames(std::string_view list) {
  std::vector<std::string> names;
  // Without this return the loop would yield one empty name for an empty list, and the statement
  // would get one argument too many.
  if (list.empty()) return names;
  for (;;) {
    auto comma = list.find(',');
    // With no comma left, substr takes the whole rest, so "a, b" gives "a" and " b", and "a,"
    // gives "a" and an empty name.
    names.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) return names;
    list.remove_prefix(comma + 1);
  }
}

// The parameters are converted before any query, so a row with an object or array as a parameter
// is refused without touching the database. Gives nullopt when the row was written.
e::Status WriteRow(const nlohmann::json& row, const db::ApiSql& statement, db_driver::Session& session) {
  db_driver::Args args;
  for (const auto& name : RawNames(statement.params)) {
    auto arg = TypedArg(row, name);
    if (!arg) return arg.error();
    args.push_back(std::move(arg).value());
  }
  db_driver::Args meter;
  auto number = TypedArg(row, "meterNumber");
  // A meter number that cannot be bound becomes NULL; in SQL "meterNumber = NULL" matches no row,
  // so such a row ends in the same refusal as an unknown meter.
  meter.push_back(number ? std::move(number).value() : db_driver::Arg{});
  auto found = session.Query(kMeterCheck, meter);
  if (!found || found->rows.empty()) return e::Error{"电表不存在"};
  auto written = db::ExecQueryT(session, statement.sqlstr, args);
  if (!written) return written.error();
  return std::nullopt;
}

// Only a text is given back; a numeric or missing meter number leaves the error's suffix blank.
std::string MeterText(const nlohmann::json& row) {
  auto it = row.find("meterNumber");
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void PostThirdPartyData(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  nlohmann::json& body = read->value;
  auto& statements = *services.statements;
  // Must come before body.value below, which throws on JSON that is not an object.
  if (!body.is_object()) {
    return app::AnswerDbError(reply, statements.errors(), "请求体不是 JSON 对象",
                              "PostThirdPartyData Unmarshal error:");
  }
  const nlohmann::json name = body.value("name", nlohmann::json());
  logging::Info("PostThirdPartyData ", c.values, c.remote_addr, app::TextOf(name));
  // The pointers lead into body, so body must not change until the loop is done. Elements that are
  // not objects are left out; with no rows at all the transaction still commits and the answer is
  // "ok".
  std::vector<const nlohmann::json*> rows;
  if (auto list = body.find("list"); list != body.end() && list->is_array())
    for (const auto& row : *list)
      if (row.is_object()) rows.push_back(&row);

  db::TxGuard tx(statements.engine(), db::Notice::kConsole);
  if (app::AnswerFailedBegin(reply, statements.errors(), tx)) return;
  if (!name.is_string()) return reply.Response(200, e::ERROR, "调用接口不存在");
  auto statement = statements.GetSqlByNameDBT(name.get<std::string>(), tx);
  if (!statement) return app::AnswerTxError(reply, statements.errors(), tx, statement.error(), app::TxEnd::kAtScope);
  if (statement->sqlstr.empty()) return reply.Response(200, e::ERROR, "调用接口不存在");
  for (const auto* row : rows) {
    if (auto err = WriteRow(*row, *statement, *tx.session()))
      return app::AnswerTxError(reply, statements.errors(), tx, *err, app::TxEnd::kNow, {}, "  " + MeterText(*row));
  }
  if (auto err = tx.Commit()) return app::AnswerDbError(reply, statements.errors(), err->message);
  reply.Response(200, e::SUCCESS, "ok");
}

}  // namespace data_api
