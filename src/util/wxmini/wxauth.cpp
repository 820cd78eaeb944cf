/*
 * Exchanges a mini-program sign-in code for the user's openid with one HTTP GET. SendWxAuthAPI
 * creates a curl handle, builds the address from the server settings, fetches the body, decodes it
 * and returns the openid or an error. Each failure is also logged: transport and decoding errors
 * to stderr, a reply without an openid to stdout.
 */
#include "util/wxmini/wxauth.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "json/parse.hpp"
#include "logging/console.hpp"
#include "setting/setting.hpp"

namespace util {
namespace {

using nlohmann::json;

constexpr long kTimeoutSeconds = 10;
// 1 << 20 is 1048576 bytes; a body of exactly that size still passes.
constexpr std::size_t kMaxReply = 1 << 20;  // a longer reply is refused

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

CURL* NewHandle() {
  // curl's global setup must run once, before the first handle, even when several threads sign in
  // together. The result may be null, which the caller checks.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return curl_easy_init();
}

std::string Escape(CURL* curl, const std::string& value) {
  // For an empty value the length 0 makes curl measure the text itself, which finds the string's
  // terminator and gives an empty result.
  char* out = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
  std::string s = out ? out : "";
  curl_free(out);
  return s;
}

std::string SignInAddress(CURL* curl, const std::string& code) {
  // Trailing slashes are dropped so that exactly one stands before the path.
  std::string base = setting::ServerSetting.WXminiUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/sns/jscode2session?appid=" + Escape(curl, setting::ServerSetting.WXminiAppid) +
         "&secret=" + Escape(curl, setting::ServerSetting.WXminiSecret) + "&js_code=" + Escape(curl, code) +
         "&grant_type=authorization_code";
}

// Texts from the far side are passed on; the secret never is, should it come back in them.
std::string WithoutSecret(std::string text) {
  const std::string& secret = setting::ServerSetting.WXminiSecret;
  // An empty text is found at position 0 every time, so without this return the loop below would
  // not end.
  if (secret.empty()) return text;
  for (std::size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "***");
  return text;
}

// Stops the transfer (by taking less than given) once the reply passes kMaxReply.
std::size_t Append(char* data, std::size_t size, std::size_t n, void* out) {
  auto* body = static_cast<std::string*>(out);
  // Returning 0 for a non-empty piece makes curl fail the transfer, so Fetch returns an error and
  // not a cut body.
  if (body->size() + size * n > kMaxReply) return 0;
  body->append(data, size * n);
  return size * n;
}

// GET of the address; the reply body whatever its status, or the transport's reason.
e::Result<std::string> Fetch(CURL* curl, const std::string& address) {
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its timeouts, which do not mix with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(curl);
  // curl's fixed text for the code; the address, which carries the secret, stays out of the
  // message.
  if (rc != CURLE_OK) return e::Error{curl_easy_strerror(rc)};
  return body;
}

// A member that must be a text when present and not null.
e::Result<std::optional<std::string>> TextMember(const json& reply, const char* key) {
  auto it = reply.find(key);
  if (it == reply.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return e::Error{std::string("reply member ") + key + " is not a text"};
  return std::optional<std::string>(it->get<std::string>());
}

struct Reply {
  std::optional<std::string> openid;
  std::optional<std::string> errmsg;
};

e::Result<Reply> Decode(const std::string& body) {
  // Checked before parsing, so that a deeply nested body is turned away before a JSON value is
  // built from it.
  if (!::json::WithinDepth(body)) return e::Error{"reply is not JSON: nested too deeply"};
  json reply;
  try {
    reply = json::parse(body);
  } catch (const json::parse_error& err) {
    // Gives only the position, since the parser's own message can quote the reply.
    return e::Error{"reply is not JSON: syntax error at byte " + std::to_string(err.byte)};
  }
  if (!reply.is_object()) return e::Error{"reply is not a JSON object"};
  auto openid = TextMember(reply, "openid");
  if (!openid) return openid.error();
  auto errmsg = TextMember(reply, "errmsg");
  if (!errmsg) return errmsg.error();
  return Reply{*openid, *errmsg};
}

// A missing openid is shown as null and a missing errmsg is left out: an errmsg of "invalid code"
// alone gives {"errmsg":"invalid code","openid":null}.
std::string ReplyText(const Reply& r) {
  json shown = json::object();
  shown["openid"] = r.openid ? json(*r.openid) : json(nullptr);
  if (r.errmsg) shown["errmsg"] = *r.errmsg;
  return shown.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

e::Result<std::string> SendWxAuthAPI(const std::string& code) {
  // One handle serves both the escaping and the request, and is released on every return.
  std::unique_ptr<CURL, CurlFree> curl(NewHandle());
  if (!curl) {
    logging::WriteStderr("DefaultClient err  cannot create an HTTP client");
    return e::Error{"cannot create an HTTP client"};
  }
  auto body = Fetch(curl.get(), SignInAddress(curl.get(), code));
  if (!body) {
    logging::WriteStderr("DefaultClient err  " + body.error().message);
    return body.error();
  }
  auto reply = Decode(*body);
  if (!reply) {
    logging::WriteStderr("NewDecoder err  " + reply.error().message);
    return reply.error();
  }
  // A present openid decides, even when an errmsg came with it.
  if (reply->openid) return *reply->openid;
  logging::WriteStdout(WithoutSecret(ReplyText(*reply)));
  return e::Error{reply->errmsg ? WithoutSecret(*reply->errmsg) : "openid为空"};
}

}  // namespace util
