#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "data_api/data_api.hpp"
#include "data_api/getsql.hpp"
#include "data_api/recu_data.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "text/ascii.hpp"

namespace api {
namespace {

restful::TreeParams ListParams(const nlohmann::json& body) {
  restful::TreeParams p;
  p.list_mode = true;
  nlohmann::json texts = nlohmann::json::array();
  if (body["params"].is_array())
    for (const auto& v : body["params"]) texts.push_back(restful::TextOf(v));
  p.values["params"] = std::move(texts);
  return p;
}

restful::TreeParams MapParams(const nlohmann::json& body, const std::string& param_list, const std::string& login) {
  restful::TreeParams p;
  const nlohmann::json maps = restful::Has(body, "parammaps") ? body["parammaps"] : nlohmann::json();
  for (const auto& name : restful::SplitParamNames(param_list))
    p.values[name] = text::Lower(name) == "jwt_username" ? login : restful::Text(maps, name);
  return p;
}

// List mode: a position whose parameter is jwt_username (any case) binds the login name.
void BindLoginByPosition(restful::TreeParams& p, const std::string& param_list, const std::string& login) {
  auto names = restful::SplitParamNames(param_list);
  auto& list = p.values["params"];
  for (std::size_t i = 0; i < names.size() && i < list.size(); ++i)
    if (text::Lower(names[i]) == "jwt_username") list[i] = login;
}

}  // namespace

void GetRecuDataByName(http::Context& c) {
  app::Reply reply{c};
  auto read = restful::ReadJsonBody(c);
  if (read.refused) return c.status_only(static_cast<int>(read.refused));
  auto& body = read.value;
  std::string name = restful::Text(body, "name");
  std::string idname = restful::Text(body, "idname");
  std::string login = c.login_name.value_or("");

  auto statement = restful::GetSqlByNameDB(name);
  if (!statement) return reply.Response(200, e::ERROR, statement.error().message);
  restful::TreeParams params;
  if (restful::Has(body, "params")) {
    params = ListParams(body);
    BindLoginByPosition(params, statement->params, login);
  } else {
    params = MapParams(body, statement->params, login);
  }
  auto tree = restful::GetRecuData_BySql(statement->sqlstr, statement->params, idname, params);
  logging::Info("sqlname parammaps", c.values, c.remote_addr, name, restful::TextOf(params.values));
  if (!tree) return reply.Response(200, e::ERROR, tree.error().message);
  reply.Response(200, e::SUCCESS, *tree);
}

}  // namespace api
