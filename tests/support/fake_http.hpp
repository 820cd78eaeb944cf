#pragma once
// A one-thread HTTP server on 127.0.0.1 that answers every request with a canned reply (or the
// reply of a handler) and records what it was asked.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakehttp {

struct Request {
  std::string method;
  std::string target;
  std::vector<std::string> header_lines;
  std::string body;  // as far as Content-Length tells

  // The value of the first header of that name (compared in any case), or "".
  std::string header(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
};
using Handler = std::function<Reply(const Request&)>;

class Server {
 public:
  enum class Transport { kPlain, kSelfSignedTls };  // TLS with a fresh certificate no client trusts
  Server(int status, std::string body, Transport transport = Transport::kPlain);
  explicit Server(Handler handler, Transport transport = Transport::kPlain);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Request> requests();

 private:
  void Loop();
  void Serve(int client);

  template <class Recv, class Send>
  void ServeHttp(Recv recv, Send send);

  Handler handler_;
  std::shared_ptr<void> tls_;  // the TLS context when serving TLS
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens (bound, then released).
int ClosedPort();

}  // namespace fakehttp
