#include "service/program.hpp"

#include <iostream>
#include <memory>
#include <thread>

#include "routers/router.hpp"
#include "service/listeners.hpp"
#include "service/serve.hpp"
#include "setting/setting.hpp"

namespace service {

e::Status program::Start() {
  std::thread([this] { run(); }).detach();
  return std::nullopt;
}

e::Status program::Stop() {
  std::cout << "程序被关闭" << std::endl;
  return std::nullopt;
}

void program::run() {
  const auto& server = setting::ServerSetting;
  auto router = std::make_shared<const http::Router>(routers::InitRouter());
  ServeByMode(server.Https, PlainListener(server, router), TlsListener(server, router));
}

}  // namespace service
