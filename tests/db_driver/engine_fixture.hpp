/*
 * Gives engine tests a schema named after the running test and engines connected to it. Fresh must
 * run first, since it sets the schema name that NewEngine puts into the options. Must unwraps a
 * result or throws, which ends the test even from helpers that return a value, where a fatal
 * assertion would not compile.
 */
#pragma once
// A schema of its own for each engine test (tests run side by side) and readable cells.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "db_driver/engine.hpp"
#include "support/testdb.hpp"

namespace db_driver {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LocalDateTime.
inline void PrintTo(const LocalDateTime& t, std::ostream* os) {
  *os << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":" << t.second << "."
      << t.microsecond;
}

}  // namespace db_driver

class EngineTest : public ::testing::Test {
 protected:
  // Creates the test's schema with the statements, and an engine on it.
  void Fresh(const std::vector<std::string>& statements = {},
             const std::function<void(db_driver::EngineOptions&)>& tweak = {}) {
    schema_ = SchemaName();
    testdb::FreshSchema(schema_, statements);
    engine_ = NewEngine(tweak);
  }

  std::shared_ptr<db_driver::Engine> NewEngine(const std::function<void(db_driver::EngineOptions&)>& tweak = {}) {
    auto options = testdb::Options(schema_);
    if (tweak) tweak(options);
    auto engine = db_driver::Engine::Create(options);
    if (!engine) ADD_FAILURE() << engine.error().message;
    return engine ? *engine : nullptr;
  }

  template <class T>
  static T Must(e::Result<T> r) {
    if (!r) throw std::runtime_error(r.error().message);
    return std::move(r).value();
  }

  static void Must(const e::Status& st) {
    // A set Status is the failure, the reverse of the Result above.
    if (st) throw std::runtime_error(st->message);
  }

  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;

 private:
  static std::string SchemaName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("t_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
    // MySQL allows 64 characters in a schema name.
    if (name.size() <= 64) return name;
    char hash[20];
    std::snprintf(hash, sizeof hash, "_%016zx", std::hash<std::string>{}(name));
    // The suffix is an underscore and 16 hex digits, so 47 + 17 = 64. The hash covers the full
    // name and tells apart long names that begin alike.
    return name.substr(0, 64 - 17) + hash;
  }
};
