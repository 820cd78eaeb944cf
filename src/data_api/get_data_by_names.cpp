/*
 * Runs the named statements listed in a JSON array and answers with one object keyed by statement
 * name. Each element carries its own name, paging and parameters, and ReadOne turns it into a page
 * or an error item. An error item doesn't stop the elements after it, and the outer answer is
 * still SUCCESS.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "data_api/data_api.hpp"
#include "data_api/get_data_by_sql.hpp"
#include "db/statement_store.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

nlohmann::json Failed(const e::Error& error) {
  logging::Error("GetDataByNames  err: ", error.message);
  return app::BatchItem(500, error.message);
}

nlohmann::json ReadOne(db::StatementStore& statements, const http::Context& c, const nlohmann::json& request,
                       const std::string& name) {
  auto statement = statements.GetSqlByNameDB(name);
  if (!statement) return Failed(statement.error());
  if (statement->sqlstr.empty()) return app::BatchItem(500, "sql没找到");
  auto bound = BindJsonParams(statement->params, request, c.login_name.value_or(""));
  auto page = getDataBySql(statements.engine(), statement->sqlstr, app::Integer(request, "offset"),
                           app::Integer(request, "pagecount"), app::Text(request, "returntype"), bound.args);
  if (!page) return Failed(page.error());
  return std::move(page).value();
}

}  // namespace

void GetDataByNames(http::Context& c, const app::Services& services) {
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  nlohmann::json results = nlohmann::json::object();
  // A body that is not an array runs nothing and answers an empty object.
  if (body.is_array()) {
    for (const auto& request : body) {
      std::string name = app::Text(request, "name");
      logging::Info("GetDataByNames", c.values, name, c.remote_addr);
      // A name given twice runs twice, and the later result replaces the earlier one under the
      // same key.
      results[name] = ReadOne(*services.statements, c, request, name);
    }
  }
  app::Reply{c}.Response(200, e::SUCCESS, results);
}

}  // namespace data_api
