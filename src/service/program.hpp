#pragma once
// The service object: its start and stop handlers and the service body.
#include <stop_token>
#include <thread>

#include "e/result.hpp"
#include "setting/setup.hpp"

namespace service {

class program {
 public:
  // The settings that the body hands on; they must outlive this object.
  explicit program(const setting::Loaded& settings) : settings_(settings) {}

  // Starts run() on a thread of its own and returns at once.
  e::Status Start();
  // Writes "程序被关闭" to standard output; the process ends right after it (see Service::Run),
  // without winding the listeners and the long-lived parts down one by one.
  e::Status Stop();
  // The service body: builds the long-lived parts (Running) from the settings, the engine and the
  // system clock, builds the router and serves by [server] Https until `stop` is requested (for
  // ever when it cannot be); then the listeners stop, and the parts in the reverse order of their
  // start.
  void run(std::stop_token stop = {});

 private:
  const setting::Loaded& settings_;
  // The thread of run(); going, it asks the body to stop and waits for it.
  std::jthread body_;
};

}  // namespace service
