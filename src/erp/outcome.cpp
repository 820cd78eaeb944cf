/*
 * Translates the ERP's return texts into an Outcome, where an empty optional means success. Both
 * readers parse the return as JSON and check each value's type before reading it, so an unexpected
 * shape becomes a failure text and not an exception. The reply body serves as the failure text
 * when the return itself cannot be interpreted.
 */
#include "erp/outcome.hpp"

#include "console/console.hpp"
#include "json/parse.hpp"

namespace erp {
namespace {

using nlohmann::json;

// The first errorMsgs entry of the first billErrors entry, when that is a text.
std::optional<std::string> FirstBillError(const json& ret) {
  auto errors = ret.find("billErrors");
  if (errors == ret.end() || !errors->is_array() || errors->empty()) return std::nullopt;
  const json& first = (*errors)[0];
  if (!first.is_object()) return std::nullopt;
  auto msgs = first.find("errorMsgs");
  // The checks run left to right, so element 0 is read only from an array that has one.
  if (msgs == first.end() || !msgs->is_array() || msgs->empty() || !(*msgs)[0].is_string()) return std::nullopt;
  return (*msgs)[0].get<std::string>();
}

std::string BodyOrNote(const std::string& body, const char* note) { return body.empty() ? note : body; }

}  // namespace

Outcome MaterialOutcome(const std::string& ret, const std::string& body) {
  json decoded = ::json::Parse(ret);
  if (!decoded.is_object()) return BodyOrNote(body, "ERP reply holds no synMaterial return");
  auto success = decoded.find("success");
  if (success == decoded.end() || !success->is_string())
    return BodyOrNote(body, "ERP reply holds no synMaterial return");
  if (success->get<std::string>() != "0") return std::nullopt;
  auto message = decoded.find("message");
  // Without a text message the failure is an empty string, which still counts as a failure because
  // the Outcome holds a value.
  return message != decoded.end() && message->is_string() ? message->get<std::string>() : std::string();
}

Outcome BillOutcome(const std::string& ret, const std::string& body) {
  if (ret.empty()) return BodyOrNote(body, "ERP reply holds no importBill return");
  console::WriteStdout(ret);
  json decoded = ::json::Parse(ret);
  auto status = decoded.is_object() ? decoded.find("status") : decoded.end();
  if (!decoded.is_object() || status == decoded.end()) {
    console::WriteStderr(body);
    return body;
  }
  // Only the text "0" succeeds; a numeric 0 falls through to the failures below.
  if (status->is_string() && status->get<std::string>() == "0") return std::nullopt;
  // For example, status "1" with billErrors [{"errorMsgs":["no stock"]}] fails with "no stock",
  // and with an empty billErrors it fails with the whole return.
  if (auto text = FirstBillError(decoded)) return *text;
  return ret;
}

}  // namespace erp
