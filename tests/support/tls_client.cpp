/*
 * Drives one loopback connection with blocking calls. The constructor connects the socket and ties
 * an SSL object to it; a successful Handshake then switches Read from plain recv to SSL_read.
 * ReadAnswer and WaitClosed take their input through Read, and Trickle alternates Send with
 * WaitClosed. WaitClosed discards what it reads, so an answer that is wanted must be read before
 * it is called.
 */
#include "support/tls_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLongestWait{30000};

void SetReceiveTimeout(int fd, std::chrono::milliseconds limit) {
  // A zero timeval would switch the timeout off and block without end, so anything shorter is
  // raised to one millisecond.
  if (limit < std::chrono::milliseconds(1)) limit = std::chrono::milliseconds(1);
  timeval tv{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

TlsClient::TlsClient(std::uint16_t port, const std::function<void(SSL_CTX*)>& configure)
    : ctx_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free), ssl_(nullptr, SSL_free) {
  if (!ctx_) throw std::runtime_error("openssl: no client context");
  if (configure) configure(ctx_.get());
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("tls client: cannot connect to port " + std::to_string(port));
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  SetReceiveTimeout(fd_, kLongestWait);
  ssl_.reset(SSL_new(ctx_.get()));
  if (!ssl_ || SSL_set_fd(ssl_.get(), fd_) != 1) throw std::runtime_error("openssl: no client connection");
}

TlsClient::~TlsClient() {
  // SSL_set_fd leaves the descriptor to its caller, so it is closed here, once the SSL object no
  // longer uses it.
  ssl_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::string TlsClient::Handshake() {
  // The error queue belongs to the thread and may hold entries of earlier calls; emptied, it
  // yields only this handshake's reason below.
  ERR_clear_error();
  if (SSL_connect(ssl_.get()) == 1) {
    handshaken_ = true;
    return "";
  }
  unsigned long code = ERR_get_error();
  char text[256] = "the connection ended";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return text;
}

bool TlsClient::Send(std::string_view bytes) {
  return SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

int TlsClient::Read(char* buf, int len) {
  if (handshaken_) return SSL_read(ssl_.get(), buf, len);
  return static_cast<int>(::recv(fd_, buf, len, 0));
}

std::string TlsClient::ReadAnswer() {
  char buf[16384];
  for (;;) {
    auto head_end = pending_.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::size_t length = 0;
      auto field = pending_.find("Content-Length: ");
      if (field != std::string::npos && field < head_end) length = std::stoul(pending_.substr(field + 16));
      // Header, the four bytes of the blank line, and body: a header ending at 40 with a length of
      // 10 makes 54 bytes. Without a Content-Length the body counts as empty.
      std::size_t whole = head_end + 4 + length;
      if (pending_.size() >= whole) {
        std::string answer = pending_.substr(0, whole);
        pending_.erase(0, whole);
        return answer;
      }
    }
    int n = Read(buf, sizeof buf);
    if (n <= 0) return "";
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<std::chrono::milliseconds> TlsClient::WaitClosed(std::chrono::milliseconds limit,
                                                               std::chrono::milliseconds pause) {
  const auto start = Clock::now();
  char buf[16384];
  for (;;) {
    // Worked out anew for each read, so a server that keeps sending cannot stretch the wait past
    // the limit.
    auto left = limit - Since(start);
    if (left <= std::chrono::milliseconds(0)) return std::nullopt;
    SetReceiveTimeout(fd_, left);
    ERR_clear_error();
    // An orderly end sets no errno, so a stale EAGAIN would make it look like a timeout.
    errno = 0;
    int n = Read(buf, sizeof buf);
    if (n > 0) {
      dropped_ += static_cast<std::size_t>(n);
      std::this_thread::sleep_for(pause);
      continue;
    }
    // A receive that ran out of time leaves EAGAIN; every other failed or empty read counts as the
    // end of the connection, a reset included.
    bool timed_out = errno == EAGAIN || errno == EWOULDBLOCK;
    SetReceiveTimeout(fd_, kLongestWait);
    if (timed_out) return std::nullopt;
    return Since(start);
  }
}

std::optional<std::chrono::milliseconds> TlsClient::Trickle(std::string_view bytes, std::chrono::milliseconds pause) {
  const auto start = Clock::now();
  for (char c : bytes) {
    if (!Send(std::string_view(&c, 1))) return Since(start);
    // Serves as the pause too: it returns none after the full pause, or a time as soon as the
    // connection ends, before another byte is written.
    if (WaitClosed(pause)) return Since(start);
  }
  return std::nullopt;
}

void TlsClient::Shutdown() {
  if (handshaken_) SSL_shutdown(ssl_.get());
  ::shutdown(fd_, SHUT_WR);
}

void TlsClient::Reset() {
  // Lingering for zero seconds makes close drop unsent data and send a reset instead of a FIN.
  linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ssl_.reset();
  ::close(fd_);
  // Keeps the destructor from closing the number again, which another descriptor may have taken by
  // then.
  fd_ = -1;
}

std::string TlsClient::version() const { return SSL_get_version(ssl_.get()); }

std::string TlsClient::cipher() const { return SSL_get_cipher_name(ssl_.get()); }

}  // namespace testsupport
