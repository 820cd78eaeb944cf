/*
 * Answers a log-in attempt with one parameterised query; a database failure stays an error, apart
 * from false for no match.
 */
#include "auth/user_check.hpp"

#include "auth/token/md5.hpp"

namespace auth {

e::Result<bool> Check(db_driver::Engine& engine, const User& user) {
  auto rows = engine.Query("SELECT `id` FROM `user` WHERE `username` = ? AND `password` = ? AND `enable` > 0 LIMIT 1",
                           {user.username, db_driver::Secret{token::EncodeMD5(user.password)}});
  if (!rows) return rows.error();
  return !rows->rows.empty();
}

}  // namespace auth
