/*
 * Builds one JSON object from two queries on the same user name. The first must yield a row, or
 * there is no result at all. The second only adds the roles, so its failure costs that one member
 * and not the user.
 */
#include "auth/user_info_query.hpp"

#include "db/query.hpp"

namespace auth {
namespace {

const std::string kUserSql = "SELECT * FROM  `user` WHERE `username` = ? and `enable` >0 ";
const std::string kRolesSql =
    "SELECT r.`name`,r.`id` FROM `user` u JOIN `user_role` ur ON u.`id`=ur.`user_id` JOIN `role` r ON "
    "r.id=ur.`role_id` WHERE r.`enable`>0 AND u.username=?";

// The "list" of an all-rows map envelope: an array of row objects, or null.
nlohmann::json RowsOf(const nlohmann::json& envelope) {
  // A missing member and a null one look the same to callers, which is why they test for an array.
  auto it = envelope.find("list");
  return it == envelope.end() ? nlohmann::json(nullptr) : *it;
}

}  // namespace

std::optional<nlohmann::json> GetUserInfo(db_driver::Engine& engine, const std::string& username) {
  auto users = db::QueryByMap(engine, kUserSql, 0, 0, {username});
  if (!users) return std::nullopt;
  nlohmann::json rows = RowsOf(*users);
  if (!rows.is_array() || rows.empty()) return std::nullopt;
  nlohmann::json user = rows[0];
  user.erase("password");
  auto roles = db::QueryByMap(engine, kRolesSql, 0, 0, {username});
  if (roles) user["role"] = RowsOf(*roles);
  return user;
}

}  // namespace auth
