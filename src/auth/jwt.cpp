#include "auth/jwt.hpp"

#include <any>
#include <string>

#include "app/reply.hpp"
#include "auth/token/token.hpp"
#include "e/msg.hpp"

namespace auth {
namespace {

struct Verdict {
  int code = 0;  // the refusal code, 0 for a valid token
  std::string username;
};

Verdict Check(const http::Context& c) {
  const std::string& token = c.header("token");
  if (token.empty()) return Verdict{e::INVALID_PARAMS, {}};
  token::TokenCheck check = token::ParseToken(token, clocks::SystemClock());
  if (check.valid()) return Verdict{0, token::GetIdFromClaims("username", check.claims)};
  return Verdict{check.expired_only() ? e::ERROR_AUTH_CHECK_TOKEN_TIMEOUT : e::ERROR_AUTH_CHECK_TOKEN_FAIL, {}};
}

}  // namespace

http::GuardCheck Guard() {
  return [](http::Context& c) {
    Verdict verdict = Check(c);
    bool valid = verdict.code == 0;
    c.verdict = std::move(verdict);
    return valid;
  };
}

http::Handler JWT() {
  return [](http::Context& c) {
    auto* admitted = std::any_cast<Verdict>(&c.verdict);
    Verdict verdict = admitted ? std::move(*admitted) : Check(c);
    if (verdict.code != 0) {
      c.json(200, app::TokenRefusal(verdict.code));
      c.abort();
      return;
    }
    c.set("jwt_username", verdict.username);  // shown by the request logger
    c.login_name = std::move(verdict.username);
    c.next();
  };
}

}  // namespace auth
