/*
 * Turns a JSON request body into the values of one statement and into what a log line may show of
 * them. BindJsonParams splits the statement's parameter list and picks a value per name or per
 * position, and Bind stores each one both for the driver and as plain text. The sensitive-name
 * rule decides here what is bound as a Secret, and LogText later masks exactly those values.
 */
#include "data_api/binding.hpp"

#include <algorithm>
#include <cctype>

#include "app/request_values.hpp"
#include "json/writer.hpp"
#include "text/ascii.hpp"

namespace data_api {
namespace {

bool IsLoginName(std::string_view name) { return text::Lower(name) == "jwt_username"; }

// Appends to both vectors, so args[i] and texts[i] are the same value; LogText depends on the
// matching indexes.
void Bind(BoundArgs& out, std::string_view name, std::string text) {
  if (IsSensitiveName(name))
    out.args.emplace_back(db_driver::Secret{text});
  else
    out.args.emplace_back(text);
  // The move comes last because args has to copy the text first.
  out.texts.push_back(std::move(text));
}

}  // namespace

bool IsSensitiveName(std::string_view name) {
  std::string n = text::Lower(name);
  for (const char* w : {"pass", "pwd", "secret", "token"})
    if (n.find(w) != std::string::npos) return true;
  return false;
}

std::vector<std::string> SplitParamNames(std::string_view list) {
  std::vector<std::string> names;
  if (list.empty()) return names;
  // The last piece has no comma after it, so substr takes the whole rest and the loop ends: "a,
  // b," gives "a", "b" and "".
  for (;;) {
    auto comma = list.find(',');
    names.emplace_back(text::Trim(list.substr(0, comma), " "));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

BoundArgs BindJsonParams(std::string_view param_list, const nlohmann::json& body, std::string_view login) {
  BoundArgs out;
  std::vector<std::string> names = SplitParamNames(param_list);
  if (app::Has(body, "parammaps")) {
    const nlohmann::json& maps = body["parammaps"];
    for (const auto& name : names) Bind(out, name, IsLoginName(name) ? std::string(login) : app::Text(maps, name));
    return out;
  }
  if (app::Has(body, "params")) {
    const nlohmann::json& params = body["params"];
    if (!params.is_array()) return out;
    for (std::size_t i = 0; i < params.size(); ++i) {
      // Elements beyond the name list get an empty name, which is neither the login name nor a
      // sensitive one.
      std::string_view name = i < names.size() ? std::string_view(names[i]) : std::string_view();
      Bind(out, name, IsLoginName(name) ? std::string(login) : app::TextOf(params[i]));
    }
  }
  return out;
}

std::string BoundArgs::LogText() const {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    out += std::holds_alternative<db_driver::Secret>(args[i]) ? std::string("***") : texts[i];
  }
  return out + "]";
}

std::string MaskedParammaps(const nlohmann::json& body) {
  if (!app::Has(body, "parammaps")) return "";
  const nlohmann::json& maps = body["parammaps"];
  if (maps.is_string()) return maps.get<std::string>();
  return json::Write(maps, json::WriteOptions{.numbers_as_doubles = true, .hidden_member = IsSensitiveName});
}

std::optional<std::string> BoundForLog(const nlohmann::json& body, const BoundArgs& bound) {
  if (app::Has(body, "parammaps")) return MaskedParammaps(body);
  if (app::Has(body, "params")) return bound.LogText();
  return std::nullopt;
}

}  // namespace data_api
