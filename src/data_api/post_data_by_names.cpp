#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "data_api/data_api.hpp"
#include "data_api/getsql.hpp"
#include "db/query.hpp"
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

nlohmann::json WriteOne(const http::Context& c, const nlohmann::json& request, const std::string& name) {
  auto statement = GetSqlByNameDB(name);
  if (!statement) return Failed(statement.error(), {});
  if (statement->sqlstr.empty()) {
    auto item = app::BatchItem(500, "sql没有找到");
    item["param"] = "";
    return item;
  }
  auto bound = BindJsonParams(statement->params, request, c.login_name.value_or(""));
  auto result = db::ExecQuery(statement->sqlstr, bound.args);
  if (!result) return Failed(result.error(), bound.texts);
  auto item = app::BatchItem(200, "success");
  item["msg"] = "ok";
  return item;
}

}  // namespace

void PostDataByNames(http::Context& c) {
  auto read = app::ReadJsonBody(c);
  if (read.refused) return c.status_only(static_cast<int>(read.refused));
  auto& body = read.value;
  nlohmann::json results = nlohmann::json::object();
  if (app::Has(body, "array") && body["array"].is_array()) {
    for (const auto& request : body["array"]) {
      std::string name = app::Text(request, "name");
      logging::Info("PostDataByNames ", c.values, name);
      results[name] = WriteOne(c, request, name);
    }
  }
  app::Reply{c}.Response(200, e::SUCCESS, results);
}

}  // namespace data_api
