/*
 * Builds the answer envelopes as text, by joining strings around a payload that is already
 * serialized. Messages are quoted and escaped here, but payloads are spliced in as they come, so a
 * caller must pass valid JSON.
 */
#include "app/reply.hpp"

#include "e/msg.hpp"

namespace app {
namespace detail {

std::string CodeEnvelope(int code, std::string_view msg, std::string_view data) {
  std::string out;
  // The 64 extra bytes leave room for the keys, the code and a short message; a longer message
  // just makes the string grow.
  out.reserve(data.size() + 64);
  out += "{\"code\":";
  out += std::to_string(code);
  out += ",\"data\":";
  out += data;
  out += ",\"msg\":";
  json::AppendQuoted(out, msg);
  out += '}';
  return out;
}

std::string ResultEnvelope(int httpCode, int errCode, std::string_view data) {
  return CodeEnvelope(httpCode, e::GetMsg(errCode), data);
}

namespace {

std::string EnvelopeHead(int code) { return "{\"code\":" + std::to_string(code) + ",\"data\":"; }

void EnvelopeTail(std::string& out, std::string_view msg) {
  out += ",\"msg\":";
  json::AppendQuoted(out, msg);
  out += '}';
}

}  // namespace

std::string ResultEnvelope(int httpCode, int errCode, std::string&& data) {
  // Shifts the payload within its own buffer when the capacity suffices, so a large text need not
  // exist twice. The result must match CodeEnvelope's: payload [1] under 200 becomes
  // {"code":200,"data":[1],"msg":...}.
  data.insert(0, EnvelopeHead(httpCode));
  EnvelopeTail(data, e::GetMsg(errCode));
  return std::move(data);
}

std::string FormEnvelope(int httpCode, int errCode, int errorNo, const std::string& data) {
  std::string out =
      "{\"code\":" + std::to_string(httpCode) + ",\"errorNo\":" + std::to_string(errorNo) + ",\"message\":";
  json::AppendQuoted(out, e::GetMsg(errCode));
  // success is 1 for failures too; the outcome is told by message.
  out += ",\"results\":" + data + ",\"success\":1}";
  return out;
}

std::string MessageEnvelope(std::string_view message) {
  std::string out = "{\"message\":";
  json::AppendQuoted(out, message);
  out += '}';
  return out;
}

}  // namespace detail

std::string TokenRefusal(int code) { return detail::CodeEnvelope(code, "登录超时", "null"); }

nlohmann::json BatchItem(int code, const std::string& message) { return {{"code", code}, {"message", message}}; }

}  // namespace app
