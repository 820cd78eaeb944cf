#include "service/serve.hpp"

#include <thread>

#include "setting/stdlog.hpp"

namespace service {
namespace {

void ServeAndReport(const char* kind, const Listener& listener) {
  if (auto err = listener.serve()) {
    setting::StdLog(std::string("[error] ") + kind + " server listening port " + listener.address + ": " +
                    err->message);
  }
}

}  // namespace

std::string StartLine(std::int64_t https, const std::string& http_address, const std::string& tls_address) {
  if (https == 1) return "[info] start https server listening port " + tls_address;
  if (https == 2) {
    return "[info] start https & http  server listening port https " + tls_address + ", http " + http_address;
  }
  return "[info] start http server listening port " + http_address;
}

void ServeByMode(std::int64_t https, const Listener& http, const Listener& tls) {
  setting::StdLog(StartLine(https, http.address, tls.address));
  if (https == 1) {
    ServeAndReport("https", tls);
  } else if (https == 2) {
    std::thread([tls] { ServeAndReport("https", tls); }).detach();
    ServeAndReport("http", http);
  } else {
    ServeAndReport("http", http);
  }
}

}  // namespace service
