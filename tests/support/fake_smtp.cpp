/*
 * Plays the server's side of SMTP on a background thread, for a fixed number of connections one
 * after another. Serve accepts each and ServeOne answers its commands line by line through Conn,
 * with the mode deciding where it refuses or hangs up. Each connection leaves a Dialogue, even
 * when it was cut short. The records have no lock: the test reads them through Finish or Stop,
 * which join the thread first.
 */
#include "support/fake_smtp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace fakesmtp {

namespace {

constexpr int kWaitMs = 5000;
constexpr int kServeMs = 60000;  // the wait for each later connection: the test's own time
constexpr int kTickMs = 20;
// Limits one unfinished line, not the whole message: Line checks it only while the buffer holds no
// CRLF.
constexpr std::size_t kMaxBytes = 32u << 20;

// Waits up to `wait_ms` for `fd` to be readable, in ticks so that a stop is seen.
bool Readable(int fd, const std::atomic<bool>& stop, int wait_ms = kWaitMs) {
  // 5000 ms make 250 polls of 20 ms. A hang-up also counts as readable, and the recv that follows
  // reports it.
  for (int waited = 0; waited < wait_ms && !stop; waited += kTickMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kTickMs) > 0) return true;
  }
  return false;
}

class Conn {
 public:
  Conn(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  ~Conn() {
    if (fd_ >= 0) ::close(fd_);
  }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  void Say(const std::string& text) { (void)!::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // The next line without its CRLF; false on close, time-out or too much input.
  bool Line(std::string& line) {
    for (;;) {
      const auto end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        // What follows the CRLF stays for the next call, so commands that arrive together are
        // still read one by one.
        buffer_.erase(0, end + 2);
        return true;
      }
      if (buffer_.size() > kMaxBytes) return false;
      if (!Readable(fd_, stop_)) return false;
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  std::string buffer_;
};

// Only the line is upper-cased, so the prefix must be in capitals: "ehlo x" matches "EHLO".
bool Starts(const std::string& line, const char* prefix) {
  const std::string p(prefix);
  if (line.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != p[i]) return false;
  return true;
}

}  // namespace

Server::Server(Mode mode, int connections) : mode_(mode), connections_(connections) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("fake SMTP server cannot listen");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

Server::~Server() {
  Stop();
  if (listener_ >= 0) ::close(listener_);
}

// Returns the first connection's record, or the empty none_ when no client came within the first
// wait.
const Dialogue& Server::Finish() {
  if (thread_.joinable()) thread_.join();
  return dialogues_.empty() ? none_ : dialogues_.front();
}

const std::vector<Dialogue>& Server::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return dialogues_;
}

std::string Server::Hello(Mode mode) {
  switch (mode) {
    case Mode::kNoAuth:
      return "250-fake\r\n250 SIZE 1000000\r\n";
    case Mode::kHeloOnly:
      return "502 not here\r\n";
    case Mode::kRefuseStartTls:
      return "250-fake\r\n250 STARTTLS\r\n";
    // The remaining modes all offer AUTH PLAIN; where they differ is decided in ServeOne.
    default:
      return "250-fake\r\n250 AUTH PLAIN\r\n";
  }
}

void Server::Serve() {
  for (int served = 0; served < connections_ && Readable(listener_, stop_, served == 0 ? kWaitMs : kServeMs);
       ++served) {
    Dialogue dialogue;
    // The mode is passed by value, so Switch does not change a dialogue under way.
    ServeOne(::accept(listener_, nullptr, nullptr), mode_, dialogue);
    dialogues_.push_back(std::move(dialogue));
  }
}

void Server::ServeOne(int fd, Mode mode, Dialogue& dialogue) {
  Conn conn(fd, stop_);
  conn.Say(mode == Mode::kRefuseGreeting ? "554 no service here\r\n" : "220 fake ESMTP\r\n");
  std::string line;
  int rcpts = 0;
  while (conn.Line(line)) {
    if (Starts(line, "EHLO")) {
      dialogue.greeting = line;
      conn.Say(Hello(mode));
    } else if (Starts(line, "HELO")) {
      // A client that falls back from EHLO replaces the line recorded for it.
      dialogue.greeting = line;
      conn.Say("250 fake\r\n");
    } else if (Starts(line, "STARTTLS")) {
      conn.Say("454 TLS not available\r\n");
    } else if (Starts(line, "AUTH PLAIN")) {
      // "AUTH PLAIN abc" gives "abc", as the command and its space take 11 characters. The bare
      // command is answered 334, and the next line is taken as the response.
      dialogue.auth = line.size() > 11 ? line.substr(11) : "";
      if (dialogue.auth.empty()) {
        conn.Say("334 \r\n");
        if (!conn.Line(dialogue.auth)) return;
      }
      if (mode == Mode::kRefuseAuth) {  // echoing what it was sent, as some servers do
        conn.Say("535 authentication failed for " + dialogue.auth + "\r\n");
        continue;
      }
      conn.Say("235 ok\r\n");
    } else if (Starts(line, "MAIL FROM:")) {
      if (mode == Mode::kCloseAfterMailFrom) return;
      if (mode == Mode::kDeferMailFrom) {
        conn.Say("451 try again later\r\n");
        continue;
      }
      dialogue.mail_from = line.substr(10);
      conn.Say("250 ok\r\n");
    } else if (Starts(line, "RCPT TO:")) {
      // The count moves only in this mode, since && stops before it otherwise. A refused recipient
      // is not recorded.
      if (mode == Mode::kRefuseSecondRcpt && ++rcpts > 1) {
        conn.Say("550 no such user " + line.substr(8) + "\r\n");
        continue;
      }
      dialogue.rcpt_to.push_back(line.substr(8));
      conn.Say("250 ok\r\n");
    } else if (Starts(line, "DATA")) {
      conn.Say("354 go on\r\n");
      while (conn.Line(line) && line != ".") dialogue.data += (line.starts_with(".") ? line.substr(1) : line) + "\r\n";
      // When the connection breaks, line keeps the last line read, which is not "." because that
      // would have ended the loop, so data_done is false.
      dialogue.data_done = line == ".";
      dialogue.queued = dialogue.data_done && mode != Mode::kRefuseMessage;
      conn.Say(dialogue.queued ? "250 queued\r\n" : "554 message refused\r\n");
    } else if (Starts(line, "QUIT")) {
      conn.Say("221 bye\r\n");
      return;
    } else {
      conn.Say("502 not here\r\n");
    }
  }
}

}  // namespace fakesmtp
