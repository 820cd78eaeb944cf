#pragma once
// A fake WeChat Work server on 127.0.0.1: issues numbered access tokens for one organisation and
// secret, refuses unknown or revoked tokens (echoing them, as a careless server might), answers
// the user list with a settable reply and records every message sent. In an outage it answers
// every request with an error whose text echoes the request's query, token and secret included.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_http.hpp"

namespace wxwork_test {

inline const std::string kCorpid = "ww-corp-7";
inline const std::string kSecret = "S3cr3t-0f-the-app-9f8e7d";

class FakeChat {
 public:
  FakeChat() : server_([this](const fakehttp::Request& r) { return Answer(r); }) {}

  std::string base_url() const { return server_.base_url(); }
  std::vector<fakehttp::Request> requests() { return server_.requests(); }
  // The paths asked for, in order, without their queries.
  std::vector<std::string> paths();

  void set_expires_in(int seconds) {
    Locked([&] { expires_in_ = seconds; });
  }
  void set_user_list(fakehttp::Reply reply) {
    Locked([&] { user_list_ = std::move(reply); });
  }
  // Every token issued so far becomes invalid; with never_valid, every later one too.
  void Revoke(bool never_valid = false);
  // Messages to this user are refused with an errcode.
  void RefuseUser(const std::string& touser) {
    Locked([&] { refused_user_ = touser; });
  }
  // Every request is answered with the status and errcode until Recover().
  void FailAll(int status, int errcode) {
    Locked([&] { outage_ = {status, errcode}; });
  }
  void Recover() {
    Locked([&] { outage_.reset(); });
  }
  // The bodies of the messages it took (answered errcode 0), in order.
  std::vector<std::string> accepted() {
    std::lock_guard lock(mu_);
    return accepted_;
  }
  int port() const { return server_.port(); }
  // The tokens issued so far, in order.
  std::vector<std::string> issued() {
    std::lock_guard lock(mu_);
    return issued_;
  }

 private:
  template <class F>
  void Locked(F f) {
    std::lock_guard lock(mu_);
    f();
  }
  fakehttp::Reply Answer(const fakehttp::Request& r);
  fakehttp::Reply IssueToken(const std::map<std::string, std::string>& query);
  fakehttp::Reply Send(const fakehttp::Request& r);

  std::mutex mu_;
  int expires_in_ = 7200;
  fakehttp::Reply user_list_{200, R"({"errcode":0,"errmsg":"ok","userlist":[]})"};
  std::vector<std::string> issued_;
  std::vector<std::string> accepted_;
  std::set<std::string> valid_;
  bool never_valid_ = false;
  std::string refused_user_;
  struct Outage {
    int status;
    int errcode;
  };
  std::optional<Outage> outage_;
  fakehttp::Server server_;  // last: serves once everything above is ready
};

}  // namespace wxwork_test
