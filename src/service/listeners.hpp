#pragma once
// The two listeners of the service body, serving the router. A request's time, from its header
// read, is the database's request_timeout: its wait for a worker and its database work.
#include <chrono>
#include <memory>

#include "http/router.hpp"
#include "service/serve.hpp"
#include "setting/setting.hpp"

namespace service {

// Plain HTTP on every interface at HttpPort, with ReadTimeout and WriteTimeout. The upload
// routes' body limit follows FileMaxSize and ImageMaxSize of `app`.
Listener PlainListener(const setting::Server& server, const setting::App& app,
                       std::chrono::milliseconds request_timeout, std::shared_ptr<const http::Router> router);
// HTTPS on every interface at HttpsPort with the PEM files CrtPath and KeyPath, with the same
// ReadTimeout (the handshake, then each request) and WriteTimeout.
Listener TlsListener(const setting::Server& server, const setting::App& app, std::chrono::milliseconds request_timeout,
                     std::shared_ptr<const http::Router> router);

}  // namespace service
