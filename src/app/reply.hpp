#pragma once
// The answer wrapper of a handler: the result and form envelopes.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "http/context.hpp"
#include "json/writer.hpp"

namespace app {

namespace detail {

// The payload's JSON text: nlohmann::json (maps, sorted) and nlohmann::ordered_json (records,
// field order) as they are, anything else through nlohmann::json. Throws json::WriteError.
template <class T>
std::string DataText(const T& data) {
  if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>)
    return json::Write(data);
  else
    return json::Write(nlohmann::json(data));
}

std::string ResultEnvelope(int httpCode, int errCode, std::string_view data);
// The same envelope made around the payload's own text, in place where its room allows.
std::string ResultEnvelope(int httpCode, int errCode, std::string&& data);
// {"code":code,"data":data,"msg":msg}: the result envelope with a code and message of its own.
std::string CodeEnvelope(int code, std::string_view msg, std::string_view data);
std::string FormEnvelope(int httpCode, int errCode, int errorNo, const std::string& data);
// {"message":message}
std::string MessageEnvelope(std::string_view message);

}  // namespace detail

// Which answers carry what:
// - Every result and form envelope, failures included, goes out under HTTP 200 unless a handler
//   passes another status; "code" then repeats that status and the outcome is in "msg" ("ok",
//   "fail", a result code's message) or in the form envelope's "message".
// - The token check's refusal is HTTP 200 with the refusal's result code in "code" (400, 20001,
//   20002) and "msg" "登录超时": TokenRefusal.
// - The batch handlers answer 200 "ok" with one BatchItem per name, which a write batch extends
//   with "msg" and "param".
// - The uploads answer their record bare (Reply::Bare) and refuse a request with HTTP 400 and the
//   message envelope (Reply::Message); a batch upload without files answers an empty body
//   (Reply::Empty); the cross-origin middleware answers OPTIONS with a bare JSON text.
// - Only the HTTP layer answers with other statuses and no envelope: 404 "404 page not found",
//   redirects, 400/413/431/503 refusals of malformed or oversized requests, 500 with an empty
//   body for a handler that failed, and file answers.
std::string TokenRefusal(int code);
// {"code":code,"message":message}
nlohmann::json BatchItem(int code, const std::string& message);

// A handler makes one Reply on its own context: app::Reply r{c};
// Each answer sets the status and Content-Type "application/json; charset=utf-8" and writes the
// envelope; a second answer appends its object to the body under the first status. A payload the
// writer cannot write (NaN, infinity) throws json::WriteError before anything is written.
struct Reply {
  http::Context& C;

  // {"code":httpCode,"data":data,"msg":GetMsg(errCode)}; pass nullptr for no data.
  template <class T>
  void Response(int httpCode, int errCode, const T& data) const {
    C.json(httpCode, detail::ResultEnvelope(httpCode, errCode, detail::DataText(data)));
  }

  // The same envelope around a payload that is already JSON text.
  void ResponseRaw(int httpCode, int errCode, std::string_view json_text) const {
    C.json(httpCode, detail::ResultEnvelope(httpCode, errCode, json_text));
  }
  // The same, without a second copy of a large text.
  void ResponseRawTaken(int httpCode, int errCode, std::string&& json_text) const {
    C.json(httpCode, detail::ResultEnvelope(httpCode, errCode, std::move(json_text)));
  }

  // {"code":httpCode,"errorNo":errorNo,"message":GetMsg(errCode),"results":data,"success":1}
  template <class T>
  void ResponseEq(int httpCode, int errCode, int errorNo, const T& data) const {
    C.json(httpCode, detail::FormEnvelope(httpCode, errCode, errorNo, detail::DataText(data)));
  }

  // {"message":message}
  void Message(int httpCode, std::string_view message) const { C.json(httpCode, detail::MessageEnvelope(message)); }

  // The payload's JSON text alone, in no envelope.
  template <class T>
  void Bare(int httpCode, const T& data) const {
    C.json(httpCode, detail::DataText(data));
  }

  // An empty body under the same Content-Type.
  void Empty(int httpCode) const { C.json(httpCode, ""); }
};

}  // namespace app
