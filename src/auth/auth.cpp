/*
 * Runs the log-in as a chain of steps, where a failed step ends the request: read the body, shape
 * it into a login, check the lengths, check the credentials, sign a token. Lengths come before
 * credentials, so an overlong field never reaches the engine.
 */
#include "auth/auth.hpp"

#include "app/error_data.hpp"
#include "app/json_body.hpp"
#include "app/mark_errors.hpp"
#include "app/reply.hpp"
#include "auth/login_request.hpp"
#include "auth/token/token.hpp"
#include "auth/user_check.hpp"
#include "e/msg.hpp"

namespace auth {

void Auth(http::Context& c, const app::Services& services) {
  app::Reply r{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto login = ReadLoginRequest(read->value);
  if (!login) {
    r.Response(400, e::INVALID_PARAMS, nullptr);
    return;
  }
  auto failures = CheckLengths(*login);
  if (!failures.empty()) {
    app::MarkErrors(ValidationErrors(failures));
    r.Response(500, e::ERROR_ADD_FAIL, FailureRecords(failures));
    return;
  }
  auto found = Check(services.engine(), User{login->username, login->password});
  // Two layers of result: found is empty when the check itself failed, while *found is false when
  // it ran and did not accept the pair.
  if (!found) {
    r.Response(500, e::ERROR_AUTH_CHECK_TOKEN_FAIL, app::ErrorData(found.error()));
    return;
  }
  if (!*found) {
    r.Response(200, e::ERROR_AUTH, std::string("用户名或密码错误"));
    return;
  }
  auto token = token::GenerateToken(login->username, token::SigningOf(services.app), services.clock);
  if (!token) {
    r.Response(500, e::ERROR_AUTH_TOKEN, app::ErrorData(token.error()));
    return;
  }
  r.Response(200, e::SUCCESS, nlohmann::json{{"token", *token}});
}

}  // namespace auth
