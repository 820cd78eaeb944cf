#include "auth/user_check.hpp"

#include "auth/token/md5.hpp"
#include "db/shared_engine.hpp"

namespace api {

e::Result<bool> Check(const User& user) {
  if (!restful::Engine) return e::Error{"the database engine is not open"};
  auto rows =
      restful::Engine->Query("SELECT `id` FROM `user` WHERE `username` = ? AND `password` = ? AND `enable` > 0 LIMIT 1",
                             {user.username, models::Secret{util::EncodeMD5(user.password)}});
  if (!rows) return rows.error();
  return !rows->rows.empty();
}

}  // namespace api
