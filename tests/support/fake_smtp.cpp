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
constexpr std::size_t kMaxBytes = 32u << 20;

class Conn {
 public:
  explicit Conn(int fd) : fd_(fd) {}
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
        buffer_.erase(0, end + 2);
        return true;
      }
      if (buffer_.size() > kMaxBytes) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, kWaitMs) <= 0) return false;
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

bool Starts(const std::string& line, const char* prefix) {
  const std::string p(prefix);
  if (line.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != p[i]) return false;
  return true;
}

}  // namespace

Server::Server(Mode mode) : mode_(mode) {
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
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

const Dialogue& Server::Finish() {
  if (thread_.joinable()) thread_.join();
  return dialogue_;
}

std::string Server::Hello() const {
  switch (mode_) {
    case Mode::kNoAuth:
      return "250-fake\r\n250 SIZE 1000000\r\n";
    case Mode::kHeloOnly:
      return "502 not here\r\n";
    case Mode::kRefuseStartTls:
      return "250-fake\r\n250 STARTTLS\r\n";
    default:
      return "250-fake\r\n250 AUTH PLAIN\r\n";
  }
}

void Server::Serve() {
  pollfd p{listener_, POLLIN, 0};
  if (::poll(&p, 1, kWaitMs) <= 0) return;
  Conn conn(::accept(listener_, nullptr, nullptr));
  conn.Say("220 fake ESMTP\r\n");
  std::string line;
  while (conn.Line(line)) {
    if (Starts(line, "EHLO")) {
      dialogue_.greeting = line;
      conn.Say(Hello());
    } else if (Starts(line, "HELO")) {
      dialogue_.greeting = line;
      conn.Say("250 fake\r\n");
    } else if (Starts(line, "STARTTLS")) {
      conn.Say("454 TLS not available\r\n");
    } else if (Starts(line, "AUTH PLAIN")) {
      dialogue_.auth = line.size() > 11 ? line.substr(11) : "";
      if (dialogue_.auth.empty()) {
        conn.Say("334 \r\n");
        if (!conn.Line(dialogue_.auth)) return;
      }
      if (mode_ == Mode::kRefuseAuth) {
        conn.Say("535 authentication failed\r\n");
        continue;
      }
      conn.Say("235 ok\r\n");
    } else if (Starts(line, "MAIL FROM:")) {
      if (mode_ == Mode::kCloseAfterMailFrom) return;
      dialogue_.mail_from = line.substr(10);
      conn.Say("250 ok\r\n");
    } else if (Starts(line, "RCPT TO:")) {
      dialogue_.rcpt_to.push_back(line.substr(8));
      conn.Say("250 ok\r\n");
    } else if (Starts(line, "DATA")) {
      conn.Say("354 go on\r\n");
      while (conn.Line(line) && line != ".") dialogue_.data += (line.starts_with(".") ? line.substr(1) : line) + "\r\n";
      dialogue_.data_done = line == ".";
      conn.Say("250 queued\r\n");
    } else if (Starts(line, "QUIT")) {
      conn.Say("221 bye\r\n");
      return;
    } else {
      conn.Say("502 not here\r\n");
    }
  }
}

}  // namespace fakesmtp
