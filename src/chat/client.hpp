#pragma once
// The client of the WeChat Work server: the access token (kept until it expires, dropped whenever
// the server calls it invalid and then renewed once per call), the department user list and the
// application message send.
// Safe for use from several threads at once.
#include <mutex>
#include <string>

#include "clocks/clock.hpp"
#include "curl/transfer.hpp"
#include "e/result.hpp"

namespace chat {

struct ClientOptions {
  std::string base_url;  // scheme, host and port of the server
  std::string corpid;
  std::string secret;
  curl::Limits limits{std::chrono::seconds(10), std::chrono::seconds(30), 16 << 20};
};

// A call's outcome: the reply body when one was read (also beside a refusal by the server) and
// the error. No error text holds an address, the secret or an access token.
struct Answer {
  std::string body;
  e::Status error;
};

class Client {
 public:
  Client(ClientOptions options, const clocks::Clock& clock);

  // GET /cgi-bin/user/list of the department, with its sub-departments when fetch_child is "1".
  Answer UserList(const std::string& department_id, const std::string& fetch_child);
  // POST /cgi-bin/message/send of the JSON body of one message.
  e::Status SendMessage(const std::string& body);

 private:
  struct Request {
    std::string path;   // below the base address
    std::string query;  // without the access token
    const std::string* post_body = nullptr;
  };
  struct Attempt {
    Answer answer;
    bool token_refused = false;  // the server called the token wrong or expired
  };
  Answer Call(const Request& request);
  Attempt CallWithToken(const Request& request, const std::string& token);
  e::Result<std::string> Token();
  e::Result<std::string> FetchToken();
  void Forget(const std::string& token);
  std::string Redacted(std::string text, const std::string& token) const;

  ClientOptions options_;
  const clocks::Clock& clock_;
  std::mutex mutex_;  // guards the cached token; held while one is fetched
  std::string token_;
  clocks::Clock::TimePoint expires_{};
};

}  // namespace chat
