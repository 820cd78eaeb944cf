#include "app/reply.hpp"

#include "e/msg.hpp"

namespace app::detail {

std::string ResultEnvelope(int httpCode, int errCode, std::string_view data) {
  std::string out;
  out.reserve(data.size() + 64);
  out += "{\"code\":";
  out += std::to_string(httpCode);
  out += ",\"data\":";
  out += data;
  out += ",\"msg\":";
  json::AppendQuoted(out, e::GetMsg(errCode));
  out += '}';
  return out;
}

std::string FormEnvelope(int httpCode, int errCode, int errorNo, const std::string& data) {
  std::string out =
      "{\"code\":" + std::to_string(httpCode) + ",\"errorNo\":" + std::to_string(errorNo) + ",\"message\":";
  json::AppendQuoted(out, e::GetMsg(errCode));
  out += ",\"results\":" + data + ",\"success\":1}";
  return out;
}

}  // namespace app::detail
