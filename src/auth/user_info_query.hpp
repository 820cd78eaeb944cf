#pragma once
// The signed-in user's row with its enabled roles.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db_driver/engine.hpp"

namespace auth {

// The enabled `user` row of the name without its password, with "role": the enabled roles
// ({"id","name"} each, null for none; left out when they could not be read). None when there is
// no such row or it could not be read.
std::optional<nlohmann::json> GetUserInfo(db_driver::Engine& engine, const std::string& username);

}  // namespace auth
