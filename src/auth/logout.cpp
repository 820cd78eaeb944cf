/*
 * Writes a fixed success answer with blank members, reading nothing from the request or services.
 */
#include "app/reply.hpp"
#include "auth/auth.hpp"
#include "e/msg.hpp"

namespace auth {

void UserLogout(http::Context& c, const app::Services& /*services*/) {
  app::Reply{c}.Response(200, e::SUCCESS, nlohmann::json{{"avatar", ""}, {"introduction", ""}, {"name", ""}});
}

}  // namespace auth
