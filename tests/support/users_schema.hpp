#pragma once
// A schema with the demo installation's user tables (db/02_users.sql), an engine on it as the
// service's shared engine, and the router of the service.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db_driver/engine.hpp"
#include "support/testdb.hpp"

namespace users_schema {

// The statements of db/02_users.sql (comment lines dropped, split at ";" ending a line).
inline std::vector<std::string> Statements() {
  std::ifstream in(std::string(SOURCE_ROOT) + "db/02_users.sql");
  std::vector<std::string> out;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) == 0) continue;
    current += line + "\n";
    if (!line.empty() && line.back() == ';') out.push_back(current), current.clear();
  }
  return out;
}

// A schema name of the running test's own (test processes run side by side).
inline std::string SchemaOfThisTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
  return name.substr(0, 64);
}

// Creates the schema with the tables and the rows, and an engine on it.
inline std::shared_ptr<db_driver::Engine> Open(const std::string& schema, const std::vector<std::string>& rows) {
  auto statements = Statements();
  statements.insert(statements.end(), rows.begin(), rows.end());
  testdb::FreshSchema(schema, statements);
  return db_driver::Engine::Create(testdb::Options(schema)).value();
}

}  // namespace users_schema
