#pragma once
// The log-in check against table `user`.
#include <string>

#include "e/result.hpp"

namespace api {

// The user name and password (clear text) of one log-in attempt.
struct User {
  std::string username;
  std::string password;
};

// Whether `user` has an enabled row with this name and the password's MD5 digest.
e::Result<bool> Check(const User& user);

}  // namespace api
