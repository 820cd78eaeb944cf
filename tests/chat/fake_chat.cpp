/*
 * Answers each request in a fixed order of checks: an outage first, then the token request, then
 * the token's validity, and only then the path. State changed by the tests and by the server's
 * handler is shared under one mutex. Issued tokens are remembered for good, while the set of valid
 * ones can be emptied, which is how revocation works.
 */
#include "chat/fake_chat.hpp"

#include <nlohmann/json.hpp>

namespace wxwork_test {
namespace {

// Without a '?', find gives npos and substr returns the whole target.
std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> query;
  auto at = target.find('?');
  if (at == std::string::npos) return query;
  std::string rest = target.substr(at + 1);
  while (!rest.empty()) {
    std::string pair = rest.substr(0, rest.find('&'));
    // For "a=1&b=2" the first pair has 3 of 7 characters, so the rest becomes "b=2". The last pair
    // is as long as the rest, which empties it and ends the loop.
    rest = pair.size() < rest.size() ? rest.substr(pair.size() + 1) : "";
    auto eq = pair.find('=');
    // Values are kept as sent, without percent-decoding. A name without '=' maps to an empty
    // value.
    query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
  }
  return query;
}

fakehttp::Reply Errcode(int code, const std::string& msg) {
  return {200, nlohmann::json{{"errcode", code}, {"errmsg", msg}}.dump()};
}

}  // namespace

std::vector<std::string> FakeChat::paths() {
  std::vector<std::string> out;
  for (const auto& r : server_.requests()) out.push_back(PathOf(r.target));
  return out;
}

void FakeChat::Revoke(bool never_valid) {
  std::lock_guard lock(mu_);
  valid_.clear();
  never_valid_ = never_valid;
}

fakehttp::Reply FakeChat::Answer(const fakehttp::Request& r) {
  auto query = QueryOf(r.target);
  // Held until the reply is built. IssueToken and Send rely on it and must not lock again, because
  // std::mutex is not recursive.
  std::lock_guard lock(mu_);
  if (outage_) {
    auto at = r.target.find('?');
    std::string echoed = at == std::string::npos ? "" : r.target.substr(at + 1);
    return {outage_->status, Errcode(outage_->errcode, "system busy, " + echoed).body};
  }
  if (PathOf(r.target) == "/cgi-bin/gettoken") return IssueToken(query);
  // A missing access_token reads as an empty string, which is never in the valid set, so it is
  // refused like an unknown token.
  if (!valid_.contains(query["access_token"])) return Errcode(40014, "invalid access_token " + query["access_token"]);
  if (PathOf(r.target) == "/cgi-bin/user/list") return user_list_;
  if (PathOf(r.target) == "/cgi-bin/message/send") return Send(r);
  return {404, "{}"};
}

fakehttp::Reply FakeChat::IssueToken(const std::map<std::string, std::string>& query) {
  auto corpid = query.find("corpid");
  auto secret = query.find("corpsecret");
  if (corpid == query.end() || corpid->second != kCorpid || secret == query.end() || secret->second != kSecret)
    return Errcode(40001, "invalid credential, corpsecret " + (secret == query.end() ? "" : secret->second));
  // Counting issued tokens, not valid ones, keeps numbers unique after a revocation: the second
  // token is tok-2-Zq81 even if the first was revoked.
  std::string token = "tok-" + std::to_string(issued_.size() + 1) + "-Zq81";
  issued_.push_back(token);
  if (!never_valid_) valid_.insert(token);
  return {
      200,
      nlohmann::json{{"errcode", 0}, {"errmsg", "ok"}, {"access_token", token}, {"expires_in", expires_in_}}.dump()};
}

fakehttp::Reply FakeChat::Send(const fakehttp::Request& r) {
  // With exceptions off, a body that is not JSON gives a discarded value. That is not an object,
  // so the body is accepted and recorded as it came.
  auto msg = nlohmann::json::parse(r.body, nullptr, false);
  if (!refused_user_.empty() && msg.is_object() && msg.value("touser", "") == refused_user_)
    return Errcode(81013, "user & party & tag all invalid");
  accepted_.push_back(r.body);
  return Errcode(0, "ok");
}

}  // namespace wxwork_test
