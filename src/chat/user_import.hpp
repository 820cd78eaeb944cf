#pragma once
// Getuseinfor: the organisation's user list into table wxworkuser.
#include "chat/client.hpp"
#include "db_driver/engine.hpp"

namespace chat {

// Asks for department "1" with its sub-departments and writes one row per user: a new user as
// given, a known one (by userid) with its department and employee number replaced.
void ImportUsers(Client& client, db_driver::Engine& engine);

}  // namespace chat
