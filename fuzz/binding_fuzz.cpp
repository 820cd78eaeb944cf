// Reading a JSON request body and binding a statement's parameters from it, with the log forms.
// Input: a flag byte (bit 0: a logged-in user), the statement's parameter list up to '\n', the body.
#include <cctype>
#include <cstdlib>
#include <string>

#include "app/request_values.hpp"
#include "check.hpp"
#include "data_api/binding.hpp"
#include "input.hpp"

namespace {

// No member with a sensitive name shows anything but "***", at any depth.
void CheckMasked(const nlohmann::json& v) {
  if (v.is_array())
    for (const auto& e : v) CheckMasked(e);
  if (!v.is_object()) return;
  for (auto it = v.begin(); it != v.end(); ++it) {
    // The whole value under a sensitive name must be the one string, so an object or array there
    // fails even if its own members are masked.
    if (data_api::IsSensitiveName(it.key()))
      FUZZ_CHECK(it.value() == "***");
    else
      CheckMasked(it.value());
  }
}

// Letter case is ignored, so "JWT_Username" matches too; the cast keeps a byte above 127 from
// reaching tolower as a negative value, which is undefined.
bool IsLoginName(std::string name) {
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "jwt_username";
}

void CheckBound(const std::vector<std::string>& names, const nlohmann::json& body, std::string_view login,
                const data_api::BoundArgs& bound) {
  FUZZ_CHECK(bound.args.size() == bound.texts.size());
  for (std::size_t i = 0; i < bound.args.size(); ++i) {
    // Without parammaps there may be more arguments than names; those past the last name are
    // checked under an empty one.
    std::string name = i < names.size() ? names[i] : std::string();
    if (IsLoginName(name)) FUZZ_CHECK(bound.texts[i] == login);  // never what the client sent
    const auto* secret = std::get_if<db_driver::Secret>(&bound.args[i]);
    const auto* text = std::get_if<std::string>(&bound.args[i]);
    // An argument that is neither a Secret nor a std::string leaves both pointers null and fails
    // here.
    FUZZ_CHECK(secret ? secret->text == bound.texts[i] : text && *text == bound.texts[i]);
    FUZZ_CHECK((secret != nullptr) == data_api::IsSensitiveName(name));
  }
  if (app::Has(body, "parammaps")) FUZZ_CHECK(bound.args.size() == names.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned char flags = fuzz::TakeByte(in);
  std::string_view param_list = fuzz::TakeLine(in);
  nlohmann::json body = app::ParseBody(in);
  std::string_view login = flags & 1 ? "alice" : "";

  auto names = data_api::SplitParamNames(param_list);
  // The names from the list also serve as member names to look up, and one the body lacks must
  // read as empty text.
  for (const auto& name : names) {
    std::string text = app::Text(body, name);
    FUZZ_CHECK(app::Has(body, name) || text.empty());
    (void)app::Integer(body, name);
  }
  if (!body.is_discarded()) {
    std::string text = app::TextOf(body);
    if (!body.is_string()) FUZZ_CHECK(!app::ParseBody(text).is_discarded());
  }
  // Runs for a body that failed to parse as well, so binding has to cope with a discarded value.
  auto bound = data_api::BindJsonParams(param_list, body, login);
  CheckBound(names, body, login, bound);
  std::string masked = data_api::MaskedParammaps(body);
  if (app::Has(body, "parammaps") && !body.at("parammaps").is_string()) {
    nlohmann::json shown = app::ParseBody(masked);
    FUZZ_CHECK(!shown.is_discarded());
    CheckMasked(shown);
  }
  auto logged = data_api::BoundForLog(body, bound);
  // The log form must exist exactly when either member is present, however many arguments were
  // bound.
  FUZZ_CHECK(logged.has_value() == (app::Has(body, "parammaps") || app::Has(body, "params")));
  (void)app::ParseInteger(param_list);
  return 0;
}
