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
std::string FormEnvelope(int httpCode, int errCode, int errorNo, const std::string& data);

}  // namespace detail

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

  // {"code":httpCode,"errorNo":errorNo,"message":GetMsg(errCode),"results":data,"success":1}
  template <class T>
  void ResponseEq(int httpCode, int errCode, int errorNo, const T& data) const {
    C.json(httpCode, detail::FormEnvelope(httpCode, errCode, errorNo, detail::DataText(data)));
  }
};

}  // namespace app
