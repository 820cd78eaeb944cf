#pragma once
// The two listeners of the service body, serving the router.
#include <memory>

#include "http/router.hpp"
#include "service/serve.hpp"
#include "setting/setting.hpp"

namespace service {

// Plain HTTP on every interface at HttpPort, with ReadTimeout and WriteTimeout.
Listener PlainListener(const setting::Server& server, std::shared_ptr<const http::Router> router);
// HTTPS on every interface at HttpsPort with the PEM files CrtPath and KeyPath, no time-outs.
Listener TlsListener(const setting::Server& server, std::shared_ptr<const http::Router> router);

}  // namespace service
