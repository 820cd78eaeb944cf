#pragma once
// The log-in check against table `user`.
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace auth {

// The user name and password (clear text) of one log-in attempt.
struct User {
  std::string username;
  std::string password;
};

// Whether `user` has an enabled row with this name and the password's MD5 digest.
e::Result<bool> Check(db_driver::Engine& engine, const User& user);

}  // namespace auth
