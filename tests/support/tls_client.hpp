#pragma once
// A blocking client of a TLS listener on 127.0.0.1, over the OpenSSL API, for the tests of the
// handshake, the TLS profile and slow or vanishing clients. Every wait is bounded, so that a fault
// fails a test instead of hanging it; it never writes after seeing the server end the connection.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

class TlsClient {
 public:
  // Connects over TCP, nothing sent yet; `configure` sets the client's context (its versions,
  // ciphers). The server's certificate is not checked.
  explicit TlsClient(std::uint16_t port, const std::function<void(SSL_CTX*)>& configure = nullptr);
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // The handshake: "" when it succeeded, else OpenSSL's reason.
  std::string Handshake();
  bool Send(std::string_view bytes);
  // One HTTP answer read whole (its header and a Content-Length body); "" when the connection
  // ended first.
  std::string ReadAnswer();
  // Waits up to `limit` for the server to end the connection, dropping what it sends meanwhile
  // (counted in dropped()), with `pause` after each read as a slow reader; how long it took, none
  // when it stayed open. Before the handshake it reads plain TCP.
  std::optional<std::chrono::milliseconds> WaitClosed(std::chrono::milliseconds limit,
                                                      std::chrono::milliseconds pause = {});
  // Sends `bytes` one at a time, `pause` between them, until they are through or the server
  // ends the connection; how long until it did, none when it stayed open to the end.
  std::optional<std::chrono::milliseconds> Trickle(std::string_view bytes, std::chrono::milliseconds pause);
  // Leaves: a close_notify and a FIN, or a reset.
  void Shutdown();
  void Reset();

  std::size_t dropped() const { return dropped_; }
  std::string version() const;
  std::string cipher() const;
  SSL* native() { return ssl_.get(); }

 private:
  int Read(char* buf, int len);

  int fd_ = -1;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx_;
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_;
  bool handshaken_ = false;
  std::string pending_;  // bytes read past the last answer
  std::size_t dropped_ = 0;
};

}  // namespace testsupport
