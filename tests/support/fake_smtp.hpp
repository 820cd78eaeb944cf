#pragma once
// An SMTP server on 127.0.0.1 for the mail tests, one connection at a time (one in all unless
// told more): takes the dialogue without TLS, records what the client sent, and can refuse the
// log-in, hang up after MAIL FROM, offer no log-in at all (a greeting without AUTH, only the
// plain greeting, or STARTTLS that it refuses), or answer an error at the greeting, at MAIL FROM,
// at the second RCPT or after the message.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace fakesmtp {

enum class Mode {
  kAccept,
  kRefuseAuth,
  kCloseAfterMailFrom,
  kNoAuth,
  kHeloOnly,
  kRefuseStartTls,
  kRefuseGreeting,    // 554 instead of 220
  kDeferMailFrom,     // 451 to MAIL FROM
  kRefuseSecondRcpt,  // 550 to every RCPT after the first
  kRefuseMessage,     // 554 after the message's final "."
};

struct Dialogue {
  std::string greeting;  // the EHLO line
  std::string auth;      // the PLAIN response, Base64
  std::string mail_from;
  std::vector<std::string> rcpt_to;
  std::string data;  // the message as sent, dot-stuffing removed, without the final "."
  bool data_done = false;
  bool queued = false;  // the message was answered 250
};

class Server {
 public:
  explicit Server(Mode mode, int connections = 1);
  // Ends the dialogue under way, if any, and stops listening.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  unsigned port() const { return port_; }
  // The mode of the connections taken from now on.
  void Switch(Mode mode) { mode_ = mode; }
  // Waits for the one connection to end (at most a few seconds) and gives what it recorded.
  const Dialogue& Finish();
  // Ends the dialogue under way and stops listening; gives every connection's record in order.
  const std::vector<Dialogue>& Stop();

 private:
  void Serve();
  void ServeOne(int fd, Mode mode, Dialogue& dialogue);
  static std::string Hello(Mode mode);  // the answer to EHLO

  std::atomic<Mode> mode_;
  int connections_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::vector<Dialogue> dialogues_;
  Dialogue none_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace fakesmtp
