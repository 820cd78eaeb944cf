#pragma once
// The console line of a statement when show_sql is on.
#include <string>

#include "db_driver/value.hpp"

namespace db_driver {

// "[SQL] <statement> [<arguments>]": texts quoted, NULL as NULL, secrets as ***.
std::string StatementLine(const std::string& sql, const Args& args);

// Writes the line of the statement to standard output in one piece.
void PrintStatement(const std::string& sql, const Args& args);

}  // namespace db_driver
