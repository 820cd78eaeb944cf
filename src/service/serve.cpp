#include "service/serve.hpp"

#include <atomic>
#include <memory>
#include <thread>

#include "console/console.hpp"
#include "service/signals.hpp"

namespace service {
namespace {

// The listeners of one mode that have not failed yet; the last one to fail calls none_left.
struct Remaining {
  std::atomic<int> count;
  std::function<void()> none_left;
};

void ServeAndReport(const char* kind, const Listener& listener, const std::shared_ptr<Remaining>& remaining,
                    std::stop_token stop) {
  if (auto err = listener.serve(std::move(stop))) {
    console::StdLog(std::string("[error] ") + kind + " server listening port " + listener.address + ": " +
                    err->message);
    if (--remaining->count == 0 && remaining->none_left) remaining->none_left();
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

void ServeByMode(std::int64_t https, const Listener& http, const Listener& tls, std::function<void()> none_left,
                 std::stop_token stop) {
  console::StdLog(StartLine(https, http.address, tls.address));
  auto remaining = std::make_shared<Remaining>();
  remaining->count = https == 2 ? 2 : 1;
  remaining->none_left = std::move(none_left);
  if (https == 1) {
    ServeAndReport("https", tls, remaining, stop);
  } else if (https == 2) {
    // Joined before the return: it ends by the caller's stop request (or its failure), not by
    // the thread's own.
    std::jthread tls_task([&tls, &remaining, stop] { ServeAndReport("https", tls, remaining, stop); });
    ServeAndReport("http", http, remaining, stop);
  } else {
    ServeAndReport("http", http, remaining, stop);
  }
}

void EndWithFailure() { EndProcess(1); }

}  // namespace service
