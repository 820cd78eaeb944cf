#pragma once
// A schema of its own for each test (ctest runs tests of one suite side by side), with the
// shared engine pointed at it for the test's length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_driver/engine.hpp"

namespace restful_test {

// A schema name made of the running test's suite and name.
std::string SchemaOfTest();

// Creates the test's schema with the statements and points db::Engine at it; the
// previous engine, cache and settings come back at TearDown.
class DbTest : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& statements);
  void TearDown() override;
  // Runs statements as the administrator in the test's schema.
  void Admin(const std::vector<std::string>& statements);
  db_driver::Session Session();

  std::string schema_;
};

}  // namespace restful_test
