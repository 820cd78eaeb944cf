#pragma once
// The exchange of a mini-program sign-in code for the user's openid.
#include <string>

#include "e/result.hpp"
#include "setting/setting.hpp"

namespace auth {

// Asks the sign-in service (WXminiUrl, WXminiAppid and WXminiSecret of [server]) for the openid
// of the code. The error is the reason none came; it never holds the request address or the
// application secret.
e::Result<std::string> SendWxAuthAPI(const setting::Server& server, const std::string& code);

}  // namespace auth
