#pragma once
// The service object: its start and stop handlers and the service body.
#include <memory>

#include "e/result.hpp"
#include "positioning/serial_loop.hpp"

namespace inventory {
class CronServer;
}
namespace mail {
class CronMail;
}

namespace service {

class program {
 public:
  // Starts run() as a task of its own and returns at once.
  e::Status Start();
  // Writes "程序被关闭" to standard output.
  e::Status Stop();
  // The service body: starts the mail-report timer (MailStart "1"), the inventory timer, the ERP client with its
  // session keeper, builds the router and serves
  // by [server] Https until its own listener ends.
  void run();

 private:
  std::shared_ptr<mail::CronMail> mail_timer_;              // when [server] MailStart is "1"; to the end of the process
  std::shared_ptr<inventory::CronServer> inventory_timer_;  // lives to the end of the process
  // The serial loop when a port is configured; it serves for as long as the program lives.
  std::shared_ptr<comm::SerialLoop> serial_;
};

}  // namespace service
