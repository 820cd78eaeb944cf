/*
 * Answers with status 200 and SUCCESS even when no user is found; the data is then null.
 */
#include "app/reply.hpp"
#include "auth/auth.hpp"
#include "auth/user_info_query.hpp"
#include "e/msg.hpp"

namespace auth {

void GetUserinfo(http::Context& c, const app::Services& services) {
  auto user = GetUserInfo(services.engine(), c.login_name.value_or(""));
  app::Reply{c}.Response(200, e::SUCCESS, user ? *user : nlohmann::json(nullptr));
}

}  // namespace auth
