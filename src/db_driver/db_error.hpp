#pragma once
// Errors raised by the database client, in the one form callers match against.
#include <mysql.h>

#include <string>

#include "e/result.hpp"

namespace db_driver {

// "Error <number>: <message>", with the number as the error's code.
e::Error DatabaseError(unsigned number, const std::string& message);
e::Error ConnectionError(MYSQL* handle);
e::Error StatementError(MYSQL_STMT* stmt);

// The error tells that the connection itself is gone or unusable.
bool IsConnectionLost(unsigned number);

// The client knew the connection was gone before it sent anything of the statement.
bool NothingWasSent(unsigned number);

}  // namespace db_driver
