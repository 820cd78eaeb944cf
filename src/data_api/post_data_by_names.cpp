/*
 * Runs a batch of named statements from the body's "array" and answers one object that maps each
 * name to its outcome. The elements run in turn, each with its own lookup, binding and execution
 * on the engine, and no transaction is opened here around them. A failed element is recorded under
 * its name and the loop goes on, so the reply's code is e::SUCCESS even then and callers must look
 * at each item.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "data_api/data_api.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

nlohmann::json Failed(const e::Error& error, const std::vector<std::string>& bound) {
  logging::Error("PostDataByName  err: ", error.message);
  auto item = app::BatchItem(500, error.message);
  item["msg"] = "fail";
  item["param"] = bound;
  return item;
}

nlohmann::json WriteOne(db::StatementStore& statements, const http::Context& c, const nlohmann::json& request,
                        const std::string& name) {
  auto statement = statements.GetSqlByNameDB(name);
  if (!statement) return Failed(statement.error(), {});
  if (statement->sqlstr.empty()) {
    auto item = app::BatchItem(500, "sql没有找到");
    item["param"] = "";
    return item;
  }
  auto bound = BindJsonParams(statement->params, request, c.login_name.value_or(""));
  auto result = db::ExecQuery(statements.engine(), statement->sqlstr, bound.args);
  // The bound texts go into the item, so the caller sees which values the failed statement ran
  // with.
  if (!result) return Failed(result.error(), bound.texts);
  auto item = app::BatchItem(200, "success");
  item["msg"] = "ok";
  return item;
}

}  // namespace

void PostDataByNames(http::Context& c, const app::Services& services) {
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  nlohmann::json results = nlohmann::json::object();
  if (app::Has(body, "array") && body["array"].is_array()) {
    for (const auto& request : body["array"]) {
      std::string name = app::Text(request, "name");
      logging::Info("PostDataByNames ", c.values, name);
      // Two elements with the same name both run, but the later outcome replaces the earlier one
      // in the answer.
      results[name] = WriteOne(*services.statements, c, request, name);
    }
  }
  app::Reply{c}.Response(200, e::SUCCESS, results);
}

}  // namespace data_api
