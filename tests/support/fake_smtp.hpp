#pragma once
// A one-connection SMTP server on 127.0.0.1 for the mail tests: takes the dialogue without TLS,
// records what the client sent, and can refuse the log-in, hang up after MAIL FROM, or offer no
// log-in at all (a greeting without AUTH, only the plain greeting, or STARTTLS that it refuses).
#include <string>
#include <thread>
#include <vector>

namespace fakesmtp {

enum class Mode { kAccept, kRefuseAuth, kCloseAfterMailFrom, kNoAuth, kHeloOnly, kRefuseStartTls };

struct Dialogue {
  std::string greeting;  // the EHLO line
  std::string auth;      // the PLAIN response, Base64
  std::string mail_from;
  std::vector<std::string> rcpt_to;
  std::string data;  // the message as sent, dot-stuffing removed, without the final "."
  bool data_done = false;
};

class Server {
 public:
  explicit Server(Mode mode);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  unsigned port() const { return port_; }
  // Waits for the one connection to end (at most a few seconds) and gives what it recorded.
  const Dialogue& Finish();

 private:
  void Serve();
  std::string Hello() const;  // the answer to EHLO

  Mode mode_;
  int listener_ = -1;
  unsigned port_ = 0;
  Dialogue dialogue_;
  std::thread thread_;
};

}  // namespace fakesmtp
