/*
 * Answers a named statement's result as built by GetRecuData_BySql, which also gets the idname of
 * the body. Parameters come in one of two forms: a body with "params" gives a list by position,
 * any other gives values by name from "parammaps". The login name is put in for jwt_username
 * before the statement runs.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "data_api/data_api.hpp"
#include "data_api/recu_data.hpp"
#include "db/statement_store.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "text/ascii.hpp"

namespace data_api {
namespace {

// Call only when the body has "params": operator[] on a const json needs an existing key. A value
// that is no array still selects list mode, with an empty list.
TreeParams ListParams(const nlohmann::json& body) {
  TreeParams p;
  p.list_mode = true;
  nlohmann::json texts = nlohmann::json::array();
  if (body["params"].is_array())
    for (const auto& v : body["params"]) texts.push_back(app::TextOf(v));
  p.values["params"] = std::move(texts);
  return p;
}

TreeParams MapParams(const nlohmann::json& body, const std::string& param_list, const std::string& login) {
  TreeParams p;
  const nlohmann::json maps = app::Has(body, "parammaps") ? body["parammaps"] : nlohmann::json();
  for (const auto& name : SplitParamNames(param_list))
    p.values[name] = text::Lower(name) == "jwt_username" ? login : app::Text(maps, name);
  return p;
}

// List mode: a position whose parameter is jwt_username (any case) binds the login name.
void BindLoginByPosition(TreeParams& p, const std::string& param_list, const std::string& login) {
  auto names = SplitParamNames(param_list);
  auto& list = p.values["params"];
  // Stops at the shorter list and adds no value: for the parameters "a,jwt_username" and a single
  // value, nothing is replaced.
  for (std::size_t i = 0; i < names.size() && i < list.size(); ++i)
    if (text::Lower(names[i]) == "jwt_username") list[i] = login;
}

}  // namespace

void GetRecuDataByName(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  std::string name = app::Text(body, "name");
  std::string idname = app::Text(body, "idname");
  std::string login = c.login_name.value_or("");

  auto statement = services.statements->GetSqlByNameDB(name);
  if (!statement) return reply.Response(200, e::ERROR, statement.error().message);
  TreeParams params;
  if (app::Has(body, "params")) {
    params = ListParams(body);
    BindLoginByPosition(params, statement->params, login);
  } else {
    params = MapParams(body, statement->params, login);
  }
  auto tree = GetRecuData_BySql(services.engine(), statement->sqlstr, statement->params, idname, params);
  // Logged after the run but before its outcome is tested, so failed runs are recorded too.
  logging::Info("sqlname parammaps", c.values, c.remote_addr, name, app::TextOf(params.values));
  if (!tree) return reply.Response(200, e::ERROR, tree.error().message);
  reply.Response(200, e::SUCCESS, *tree);
}

}  // namespace data_api
