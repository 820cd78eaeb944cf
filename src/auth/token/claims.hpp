#pragma once
// The claims of an access token.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace auth::token {

struct Claims {
  std::string username;
  std::optional<std::int64_t> exp;  // Unix seconds
  std::string iss;
  std::optional<std::int64_t> iat;
  std::optional<std::int64_t> nbf;
  nlohmann::json all = nlohmann::json::object();  // every claim as read
};

// One claim in its text form (a text unchanged, other values as JSON), "" when missing.
std::string GetIdFromClaims(const std::string& key, const Claims& claims);

}  // namespace auth::token
