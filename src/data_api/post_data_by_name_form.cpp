/*
 * Runs the stored statement named by the form field "name", binding its parameters from the form
 * fields, and answers the result. The login name is stored among the fields first, so it is
 * already there when the name is read and the parameters are bound.
 */
#include "app/reply.hpp"
#include "data_api/data_api.hpp"
#include "data_api/form_fields.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {

void PostDataByNameForm(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  FormFields fields(c);
  const std::string login = c.login_name.value_or("");
  fields.Set("JwtUserName", login);
  const std::string name = fields.Get("name");
  logging::Info("PostDataByNameForm ", c.values, name);

  auto& statements = *services.statements;
  auto statement = statements.GetSqlByNameDB(name);
  // A failed lookup and an empty statement get the same answer.
  if (!statement || statement->sqlstr.empty()) return reply.ResponseEq(200, e::SUCCESS, 0, "后台没有数据接口");
  auto result = db::ExecQuery(statements.engine(), statement->sqlstr, BindFormParams(statement->params, fields, login));
  if (!result) return reply.ResponseEq(200, e::ERROR, 1, result.error().message);
  reply.ResponseEq(200, e::SUCCESS, 0, *result);
}

}  // namespace data_api
