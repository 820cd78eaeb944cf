#include "db/fixture.hpp"

#include <functional>

#include "support/services.hpp"
#include "support/testdb.hpp"

namespace restful_test {

std::string SchemaOfTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_rf_") + info->test_suite_name() + "_" + info->name();
  for (auto& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  if (name.size() > 60) name = name.substr(0, 48) + "_" + std::to_string(std::hash<std::string>{}(name) % 1000000);
  return name;
}

void DbTest::Open(const std::vector<std::string>& statements) {
  schema_ = SchemaOfTest();
  testdb::FreshSchema(schema_, statements);
  auto engine = db_driver::Engine::Create(testdb::Options(schema_));
  ASSERT_TRUE(engine.ok()) << engine.error().message;
  engine_ = engine.value();
  statements_ = testsvc::Store(engine_);
}

void DbTest::TearDown() {
  if (statements_) statements_->errors().WaitRecordings();
  statements_.reset();
  engine_.reset();
  if (!schema_.empty()) testdb::Run("", {"DROP DATABASE IF EXISTS `" + schema_ + "`"});
}

void DbTest::Admin(const std::vector<std::string>& statements) { testdb::Run(schema_, statements); }

db_driver::Session DbTest::Session() {
  auto s = engine_->Open();
  if (!s.ok()) throw std::runtime_error(s.error().message);
  return std::move(s).value();
}

}  // namespace restful_test
