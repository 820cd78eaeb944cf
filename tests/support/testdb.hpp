#pragma once
// The private MariaDB server that scripts/test.sh starts, as the tests reach it.
#include <string>
#include <vector>

#include "db_driver/engine.hpp"

namespace testdb {

// Connection options of the test server for a schema (the demo installation's by default).
db_driver::EngineOptions Options(const std::string& schema = "");

// Drops and creates the schema, then runs the statements in it (one statement per element).
// Each test suite uses a schema of its own, so suites can run side by side.
void FreshSchema(const std::string& schema, const std::vector<std::string>& statements = {});

// Runs statements as the administrator, in the given schema ("" for none).
void Run(const std::string& schema, const std::vector<std::string>& statements);

}  // namespace testdb
