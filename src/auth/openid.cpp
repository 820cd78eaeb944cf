/*
 * Exchanges the route's code for an openid and answers 200 with SUCCESS either way, so a caller
 * recognises failure by "err" standing in place of "openid".
 */
#include "auth/openid.hpp"

#include "app/reply.hpp"
#include "auth/wxauth.hpp"
#include "e/msg.hpp"

namespace auth {

void GetOpenID(http::Context& c, const app::Services& services) {
  auto openid = SendWxAuthAPI(services.server, c.param("code"));
  nlohmann::json data;
  if (openid)
    data["openid"] = *openid;
  else
    data["err"] = "openid 获取失败 :" + openid.error().message;
  app::Reply{c}.Response(200, e::SUCCESS, data);
}

}  // namespace auth
