#pragma once
// A schema of its own for each test (ctest runs tests of one suite side by side), with the
// shared engine pointed at it for the test's length.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/statement_store.hpp"
#include "db_driver/engine.hpp"

namespace restful_test {

// A schema name made of the running test's suite and name.
std::string SchemaOfTest();

// Creates the test's schema with the statements and an engine and a statement store on it; the
// settings come back at TearDown.
class DbTest : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& statements);
  void TearDown() override;
  // Runs statements as the administrator in the test's schema.
  void Admin(const std::vector<std::string>& statements);
  db_driver::Session Session();
  db_driver::Engine& engine() { return *engine_; }
  db::StatementStore& statements() { return *statements_; }

  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  std::shared_ptr<db::StatementStore> statements_;  // with the [database] settings at Open
};

}  // namespace restful_test
