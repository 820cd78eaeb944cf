/*
 * Checks the request's token in up to two stages that share c.verdict. The guard stores a Verdict
 * there, and the middleware takes it or, finding none, runs the same check itself. The middleware
 * then either stops the chain or sets the login name and goes on.
 */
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

// What a token is checked with: the settings record and the clock, which outlive the router.
struct Checker {
  const setting::App* app;
  const clocks::Clock* clock;
};

Checker CheckerOf(const app::Services& services) { return Checker{&services.app, &services.clock}; }

Verdict Check(const http::Context& c, const Checker& checker) {
  const std::string& token = c.header("token");
  if (token.empty()) return Verdict{e::INVALID_PARAMS, {}};
  token::TokenCheck check = token::ParseToken(token, token::SigningOf(*checker.app), *checker.clock);
  if (check.valid()) return Verdict{0, token::GetIdFromClaims("username", check.claims)};
  // Expiry counts as a timeout only on its own; an expired token with a second time fault gets the
  // general failure code.
  return Verdict{check.expired_only() ? e::ERROR_AUTH_CHECK_TOKEN_TIMEOUT : e::ERROR_AUTH_CHECK_TOKEN_FAIL, {}};
}

}  // namespace

http::GuardCheck Guard(const app::Services& services) {
  return [checker = CheckerOf(services)](http::Context& c) {
    Verdict verdict = Check(c, checker);
    // Read before the move below, which hands verdict over to the context.
    bool valid = verdict.code == 0;
    c.verdict = std::move(verdict);
    return valid;
  };
}

http::Handler JWT(const app::Services& services) {
  return [checker = CheckerOf(services)](http::Context& c) {
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing.
    auto* admitted = std::any_cast<Verdict>(&c.verdict);
    Verdict verdict = admitted ? std::move(*admitted) : Check(c, checker);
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
