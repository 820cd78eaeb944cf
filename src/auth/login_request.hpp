#pragma once
// The JSON body of the log-in routes and its length checks.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/mark_errors.hpp"

namespace auth {

struct LoginRequest {
  std::int64_t id = 0;  // read and ignored
  std::string username;
  std::string password;
  std::string captcha_key;   // read and ignored
  std::int64_t role_id = 0;  // read and ignored
};

// None when the body is not a JSON object of these members with their types.
std::optional<LoginRequest> ReadLoginRequest(const nlohmann::json& body);

inline constexpr std::size_t kMaxLoginField = 100;  // characters (code points)

struct LengthFailure {
  std::string key;
  std::string value;
};

// The failed checks, user name first, then password.
std::vector<LengthFailure> CheckLengths(const LoginRequest& login);

// The failure records of the answer, in the record's member order. The password given is
// never echoed.
nlohmann::ordered_json FailureRecords(const std::vector<LengthFailure>& failures);
std::vector<app::ValidationError> ValidationErrors(const std::vector<LengthFailure>& failures);

}  // namespace auth
