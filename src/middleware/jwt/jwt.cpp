/*
 * Lets a request pass only with a valid token in its header, and otherwise answers with a refusal
 * code and stops the chain.
 */
#include "middleware/jwt/jwt.hpp"

#include <string>

#include "e/msg.hpp"
#include "util/token/token.hpp"

namespace jwt {
namespace {

// The refusal code of a token header, 0 for a valid token.
int RefusalCode(const std::string& token, util::TokenCheck& check) {
  if (token.empty()) return e::INVALID_PARAMS;
  check = util::ParseToken(token);
  if (check.valid()) return 0;
  // A token whose only defect is its age gets the time-out code; any other defect gives the
  // general failure code.
  return check.expired_only() ? e::ERROR_AUTH_CHECK_TOKEN_TIMEOUT : e::ERROR_AUTH_CHECK_TOKEN_FAIL;
}

}  // namespace

http::Handler JWT() {
  return [](http::Context& c) {
    util::TokenCheck check;
    int code = RefusalCode(c.header("token"), check);
    if (code != 0) {
      c.json(200, R"({"code":)" + std::to_string(code) + R"(,"data":null,"msg":"登录超时"})");
      c.abort();
      return;
    }
    // Stored before next() so that the handlers behind this one can read the login name.
    c.set("jwt_username", util::GetIdFromClaims("username", check.claims));
    c.next();
  };
}

}  // namespace jwt
