#pragma once
// The service object: its start and stop handlers and the service body.
#include <memory>
#include <stop_token>
#include <thread>

#include "db/statement_store.hpp"
#include "e/result.hpp"
#include "setting/setup.hpp"

namespace service {

class program {
 public:
  // The settings that the body hands on; they must outlive this object. statements: the store
  // over the engine the service runs on (run() needs it; a program that only installs or
  // removes the service may have none).
  explicit program(const setting::Loaded& settings, std::shared_ptr<db::StatementStore> statements = nullptr);

  // Starts run() on a thread of its own and returns at once.
  e::Status Start();
  // Writes "程序被关闭" to standard output; the process ends right after it (see Service::Run),
  // without winding the listeners and the long-lived parts down one by one.
  e::Status Stop();
  // The service body: builds the long-lived parts (Running) from the settings, the engine and the
  // system clock, hands the store and the parts to the handlers, builds the router and serves by [server] Https until
  // `stop` is requested (for ever when it cannot be); then the listeners stop, and the parts in the reverse order of
  // their start. A router that cannot be built (an unknown RunMode) ends the process with status 1, its error on
  // standard error.
  void run(std::stop_token stop = {});

 private:
  const setting::Loaded& settings_;
  const std::shared_ptr<db::StatementStore> statements_;
  // The thread of run(); going, it asks the body to stop and waits for it.
  std::jthread body_;
};

}  // namespace service
