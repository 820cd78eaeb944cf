#pragma once
// Binding a named statement's parameters from a JSON request body.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db_driver/value.hpp"

namespace data_api {

// The bound values of one statement, in placeholder order.
struct BoundArgs {
  db_driver::Args args;            // every value as text; sensitive ones as db_driver::Secret
  std::vector<std::string> texts;  // the same values in the clear
  // The values for a log line, sensitive ones as "***".
  std::string LogText() const;
};

// True for parameter names that hold secrets: they contain "pass", "pwd", "secret" or "token" (any case).
bool IsSensitiveName(std::string_view name);

// The statement's parameter list split at "," (empty pieces kept), each name trimmed of blanks;
// an empty list gives no names.
std::vector<std::string> SplitParamNames(std::string_view param_list);

// With "parammaps": one value per name of the list (the login name for jwt_username in any case,
// else the member's text, "" when missing). Else with "params": its elements in order, except
// that a position whose name in the list is jwt_username binds the login name. Else nothing.
// The login name is "" where the request carries none.
BoundArgs BindJsonParams(std::string_view param_list, const nlohmann::json& body, std::string_view login);

// "parammaps" for a log line: members with sensitive names show "***".
std::string MaskedParammaps(const nlohmann::json& body);

// What a handler's log line shows of the bound values: the masked "parammaps", else the masked
// positional values, none when the body carries neither.
std::optional<std::string> BoundForLog(const nlohmann::json& body, const BoundArgs& bound);

}  // namespace data_api
