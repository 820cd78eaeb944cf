/*
 * Turns a sign-in code into an openid with a single GET. The address is built from the settings,
 * the reply is decoded, and a non-empty openid is returned. Otherwise the error is the service's
 * own errmsg, or a fixed text when it sent none. Transport and decoding failures go to stderr, a
 * readable reply without an openid to stdout.
 */
#include "auth/wxauth.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "console/console.hpp"
#include "curl/transfer.hpp"
#include "json/parse.hpp"

namespace auth {
namespace {

using nlohmann::json;

constexpr curl::Limits kLimits{std::chrono::seconds(10), std::chrono::seconds(10), 1 << 20};

// Trailing slashes of the base are dropped so that the path is not joined with a double one. Each
// value is escaped, since a "&" or "=" in it would otherwise start another parameter.
std::string SignInAddress(curl::Handle& curl, const setting::Server& server, const std::string& code) {
  std::string base = server.WXminiUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/sns/jscode2session?appid=" + curl.Escape(server.WXminiAppid) +
         "&secret=" + curl.Escape(server.WXminiSecret) + "&js_code=" + curl.Escape(code) +
         "&grant_type=authorization_code";
}

// Texts from the far side are passed on; the secret never is, should it come back in them.
std::string WithoutSecret(std::string text, const std::string& secret) {
  // An empty search text is found at position 0 every time, so without this return the loop below
  // would never end.
  if (secret.empty()) return text;
  for (std::size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "***");
  return text;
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

// The depth is tested before parsing, so a deeply nested body never reaches the parser.
e::Result<Reply> Decode(const std::string& body) {
  if (!::json::WithinDepth(body)) return e::Error{"reply is not JSON: nested too deeply"};
  json reply;
  try {
    reply = json::parse(body);
  } catch (const json::parse_error& err) {
    // Only the byte position is given, because the parser's own message can quote parts of the
    // reply.
    return e::Error{"reply is not JSON: syntax error at byte " + std::to_string(err.byte)};
  }
  if (!reply.is_object()) return e::Error{"reply is not a JSON object"};
  auto openid = TextMember(reply, "openid");
  if (!openid) return openid.error();
  auto errmsg = TextMember(reply, "errmsg");
  if (!errmsg) return errmsg.error();
  return Reply{*openid, *errmsg};
}

// A reply with only errmsg "invalid code" becomes {"errmsg":"invalid code","openid":null}. The
// replace handler matters because dump throws by default on text that is not valid UTF-8.
std::string ReplyText(const Reply& r) {
  json shown = json::object();
  shown["openid"] = r.openid ? json(*r.openid) : json(nullptr);
  if (r.errmsg) shown["errmsg"] = *r.errmsg;
  return shown.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

e::Result<std::string> SendWxAuthAPI(const setting::Server& server, const std::string& code) {
  curl::Handle curl;
  if (!curl.ok()) {
    console::WriteStderr("DefaultClient err  cannot create an HTTP client");
    return e::Error{"cannot create an HTTP client"};
  }
  auto fetched = curl.Get(SignInAddress(curl, server, code), kLimits);
  if (!fetched) {
    console::WriteStderr("DefaultClient err  " + fetched.error().message);
    return fetched.error();
  }
  auto reply = Decode(fetched->body);
  if (!reply) {
    console::WriteStderr("NewDecoder err  " + reply.error().message);
    return reply.error();
  }
  if (reply->openid && !reply->openid->empty()) return *reply->openid;  // an empty one names no user
  const std::string& secret = server.WXminiSecret;
  console::WriteStdout(WithoutSecret(ReplyText(*reply), secret));
  return e::Error{reply->errmsg ? WithoutSecret(*reply->errmsg, secret) : "openid为空"};
}

}  // namespace auth
