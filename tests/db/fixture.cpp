/*
 * Gives each database test a schema of its own, named after the test, and points the global engine
 * at it. Open sets up both; TearDown removes them and resets the shared cache and switches, so
 * that no state reaches the next test.
 */
#include "db/fixture.hpp"

#include <functional>

#include "data_api/apisql_cache.hpp"
#include "data_api/getsql.hpp"
#include "db/errmsg.hpp"
#include "db/shared_engine.hpp"
#include "support/testdb.hpp"

namespace restful_test {

std::string SchemaOfTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_rf_") + info->test_suite_name() + "_" + info->name();
  for (auto& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  // MySQL allows 64 characters in a name; the hash keeps shortened names apart.
  if (name.size() > 60) name = name.substr(0, 48) + "_" + std::to_string(std::hash<std::string>{}(name) % 1000000);
  return name;
}

void DbTest::Open(const std::vector<std::string>& statements) {
  schema_ = SchemaOfTest();
  testdb::FreshSchema(schema_, statements);
  auto engine = db_driver::Engine::Create(testdb::Options(schema_));
  ASSERT_TRUE(engine.ok()) << engine.error().message;
  db::Engine = engine.value();
}

void DbTest::TearDown() {
  // Recordings must end before their engine and schema go away.
  db::WaitErrmsgRecordings();
  db::Engine.reset();
  data_api::Apisql_cache.reset();
  data_api::SetLookupSwitches(false, false);
  if (!schema_.empty()) testdb::Run("", {"DROP DATABASE IF EXISTS `" + schema_ + "`"});
}

void DbTest::Admin(const std::vector<std::string>& statements) { testdb::Run(schema_, statements); }

db_driver::Session DbTest::Session() {
  auto s = db::Engine->Open();
  if (!s.ok()) throw std::runtime_error(s.error().message);
  return std::move(s).value();
}

}  // namespace restful_test
