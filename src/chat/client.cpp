/*
 * Sends requests that carry an access token in their address, fetching the token on demand and
 * sharing it between callers. The public methods describe a request, Call obtains the token and
 * decides on a retry, and CallWithToken does the transfer and sorts the outcome. The mutex covers
 * only the token handling, so ordinary requests of several threads can run side by side. Error
 * texts taken from the transport or the server pass through Redacted first.
 */
#include "chat/client.hpp"

#include <nlohmann/json.hpp>

#include "json/parse.hpp"

namespace chat {
namespace {

constexpr const char* kJsonType = "application/json;charset=utf-8";

// The server's codes for an access token that is wrong or has expired.
bool TokenRefused(std::int64_t errcode) { return errcode == 40014 || errcode == 42001; }

std::string WithoutTrailingSlashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The reply read as a JSON object, or why it is none.
e::Result<nlohmann::json> ReplyObject(const std::string& body) {
  // Bad syntax shows as a discarded value here, not as an exception.
  nlohmann::json reply = ::json::Parse(body);
  if (reply.is_discarded()) return e::Error{"reply is not JSON"};
  if (!reply.is_object()) return e::Error{"reply is not a JSON object"};
  return reply;
}

// "errcode" of a reply (0 when absent), or an error when it is no integer.
e::Result<std::int64_t> ErrCode(const nlohmann::json& reply) {
  auto it = reply.find("errcode");
  if (it == reply.end() || it->is_null()) return std::int64_t{0};
  if (!it->is_number_integer()) return e::Error{"reply member errcode is not an integer"};
  return it->get<std::int64_t>();
}

// Code 40014 with errmsg "invalid token" gives "errcode 40014: invalid token"; without a text
// errmsg only the number remains.
std::string Refusal(std::int64_t errcode, const nlohmann::json& reply) {
  std::string text = "errcode " + std::to_string(errcode);
  auto msg = reply.find("errmsg");
  if (msg != reply.end() && msg->is_string()) text += ": " + msg->get<std::string>();
  return text;
}

void Replace(std::string& text, const std::string& what) {
  // FetchToken redacts with an empty token, and an empty search text would match forever.
  if (what.empty()) return;
  for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), "***");
}

}  // namespace

Client::Client(ClientOptions options, const clocks::Clock& clock) : options_(std::move(options)), clock_(clock) {
  options_.base_url = WithoutTrailingSlashes(options_.base_url);
}

Answer Client::UserList(const std::string& department_id, const std::string& fetch_child) {
  // This handle only escapes the query values; CallWithToken opens its own for the transfer.
  curl::Handle escape;
  return Call({"/cgi-bin/user/list",
               "department_id=" + escape.Escape(department_id) + "&fetch_child=" + escape.Escape(fetch_child)});
}

// A set body pointer is what selects POST, even for an empty body. The pointer stays valid because
// Call finishes before this returns.
e::Status Client::SendMessage(const std::string& body) { return Call({"/cgi-bin/message/send", "", &body}).error; }

Answer Client::Call(const Request& request) {
  // At most two attempts: a refusal at attempt 0 drops the token and goes round again with a fresh
  // one, and a refusal at attempt 1 is returned as the answer. Other errors are returned at once.
  for (int attempt = 0;; ++attempt) {
    auto token = Token();
    if (!token) return {"", token.error()};
    Attempt tried = CallWithToken(request, *token);
    if (tried.token_refused) Forget(*token);  // refused as invalid: never used again
    if (!tried.token_refused || attempt > 0) return std::move(tried.answer);
  }
}

Client::Attempt Client::CallWithToken(const Request& request, const std::string& token) {
  curl::Handle curl;
  std::string url = options_.base_url + request.path + "?access_token=" + curl.Escape(token);
  if (!request.query.empty()) url += "&" + request.query;
  auto reply = request.post_body ? curl.Post(url, *request.post_body, kJsonType, options_.limits)
                                 : curl.Get(url, options_.limits);
  if (!reply) return {{"", e::Error{Redacted(reply.error().message, token)}}};
  // The body is dropped here, while the later failures hand it on beside the error.
  if (reply->status != 200) return {{"", e::Error{"HTTP status " + std::to_string(reply->status)}}};
  auto object = ReplyObject(reply->body);
  if (!object) return {{std::move(reply->body), object.error()}};
  auto errcode = ErrCode(*object);
  if (!errcode) return {{std::move(reply->body), errcode.error()}};
  if (*errcode == 0) return {{std::move(reply->body), std::nullopt}};
  // The text is made before the body is moved away; it reads the parsed object, which holds its
  // own copies.
  e::Error refused{Redacted(Refusal(*errcode, *object), token)};
  return {{std::move(reply->body), refused}, TokenRefused(*errcode)};
}

// The lock is held through the fetch, so callers that arrive meanwhile wait and then use the same
// new token instead of each fetching one.
e::Result<std::string> Client::Token() {
  std::lock_guard lock(mutex_);
  if (!token_.empty() && clock_.Now() < expires_) return token_;
  // Cleared first, so a failed fetch leaves no expired token behind.
  token_.clear();
  return FetchToken();
}

// The caller must hold the mutex, as this writes the cached token and its expiry. Both are set
// only after every check on the reply has passed.
e::Result<std::string> Client::FetchToken() {
  curl::Handle curl;
  std::string url = options_.base_url + "/cgi-bin/gettoken?corpid=" + curl.Escape(options_.corpid) +
                    "&corpsecret=" + curl.Escape(options_.secret);
  auto reply = curl.Get(url, options_.limits);
  auto failed = [this](const std::string& why) { return e::Error{Redacted("gettoken: " + why, "")}; };
  if (!reply) return failed(reply.error().message);
  if (reply->status != 200) return failed("HTTP status " + std::to_string(reply->status));
  auto object = ReplyObject(reply->body);
  if (!object) return failed(object.error().message);
  auto errcode = ErrCode(*object);
  if (!errcode) return failed(errcode.error().message);
  if (*errcode != 0) return failed(Refusal(*errcode, *object));
  auto token = object->find("access_token");
  auto expires_in = object->find("expires_in");
  if (token == object->end() || !token->is_string() || token->get<std::string>().empty())
    return failed("reply has no access_token");
  if (expires_in == object->end() || !expires_in->is_number_integer() || expires_in->get<std::int64_t>() <= 0)
    return failed("reply has no positive expires_in");
  token_ = token->get<std::string>();
  // Counted from the arrival of the reply: an expires_in of 7200 keeps the token for two hours
  // from now.
  expires_ = clock_.Now() + std::chrono::seconds(expires_in->get<std::int64_t>());
  return token_;
}

void Client::Forget(const std::string& token) {
  std::lock_guard lock(mutex_);
  // Another thread may have renewed the token since the refused one was handed out; the comparison
  // keeps that newer one.
  if (token_ == token) token_.clear();
}

std::string Client::Redacted(std::string text, const std::string& token) const {
  Replace(text, options_.secret);
  Replace(text, token);
  return text;
}

}  // namespace chat
