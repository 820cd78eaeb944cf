#pragma once
// One HTTP exchange over libcurl with bounded time and reply size: the client code shared by
// the outside services we call.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "e/result.hpp"

typedef void CURL;

namespace curl {

struct Limits {
  std::chrono::seconds connect{10};  // to have the connection (TCP and TLS)
  std::chrono::seconds total{10};    // the whole exchange
  std::size_t max_reply = 1 << 20;   // a longer reply is refused
};

struct Reply {
  long status = 0;
  std::string body;
};

// An easy handle of its own (libcurl set up once per process); empty when none could be made.
class Handle {
 public:
  Handle();
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool ok() const { return curl_ != nullptr; }
  // The easy handle itself, for an exchange of another protocol (the mail client's).
  CURL* get() const { return curl_; }
  // The value percent-encoded for a query string.
  std::string Escape(const std::string& value);
  // GET, or POST of the body with the content type when content_type is not empty, and the
  // extra header lines ("Name: value") after it. Only http and https are spoken, certificates
  // are checked, no signal is used. The error is libcurl's reason, which never holds the address.
  e::Result<Reply> Get(const std::string& url, const Limits& limits);
  e::Result<Reply> Post(const std::string& url, const std::string& body, const std::string& content_type,
                        const Limits& limits, const std::vector<std::string>& extra_headers = {});

 private:
  e::Result<Reply> Perform(const std::string& url, const Limits& limits);
  CURL* curl_;
};

}  // namespace curl
