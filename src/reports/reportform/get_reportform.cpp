/*
 * Serves one report request: reads the JSON body, takes the name and parameters out of it, and
 * sends what praseReportform gives as the data. A body that cannot be read ends the request at
 * once.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/binding.hpp"
#include "e/msg.hpp"
#include "json/parse.hpp"
#include "logging/log.hpp"
#include "reports/reportform/reportform.hpp"

namespace reports::reportform {
namespace {

// "parammaps" as an object: the member itself, or the object a text member holds; else empty.
nlohmann::json Parammaps(const nlohmann::json& body) {
  if (!app::Has(body, "parammaps")) return nlohmann::json::object();
  const auto& member = body["parammaps"];
  if (member.is_object()) return member;
  if (member.is_string()) {
    // A text such as {"year":"2023"} is parsed into an object; one that holds an array or a number
    // falls through to the empty object.
    auto inner = json::Parse(member.get_ref<const std::string&>());
    if (inner.is_object()) return inner;
  }
  return nlohmann::json::object();
}

}  // namespace

void GetReportform(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  const auto& body = read->value;
  const std::string name = app::Text(body, "name");
  const auto params = Parammaps(body);
  // Logs the masked form of the parameters, not params itself.
  logging::Info("GetReportform ", c.values, name, data_api::MaskedParammaps(body));
  if (auto report = praseReportform(name, params, services))
    reply.Response(200, e::SUCCESS, *report);
  else
    reply.Response(200, e::SUCCESS, nullptr);
}

}  // namespace reports::reportform
