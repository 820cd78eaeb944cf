// Opening the engine at start-up: models::Setup and restful::SQLInit.
#include "models/setup.hpp"

#include <gtest/gtest.h>

#include "restful/sqlinit.hpp"
#include "setting/setting.hpp"
#include "support/testdb.hpp"

namespace {

// Points the global database settings at a test schema. Host holds address and port joined by a
// colon, the form the data source name expects. The settings stay changed after the test.
void UseTestDatabase(const std::string& schema) {
  auto o = testdb::Options(schema);
  setting::DatabaseSetting.User = o.user;
  setting::DatabaseSetting.Password = o.password;
  setting::DatabaseSetting.Host = o.host + ":" + std::to_string(o.port);
  setting::DatabaseSetting.Name = schema;
}

TEST(ModelsSetup, BuildsTheConnectionString) {
  setting::DatabaseSetting.User = "app";
  setting::DatabaseSetting.Password = "p@ss:w";
  setting::DatabaseSetting.Host = "db:3307";
  setting::DatabaseSetting.Name = "equipment";
  // The @ and the colon inside the password go in unescaped.
  EXPECT_EQ(models::DataSourceName(), "app:p@ss:w@tcp(db:3307)/equipment?charset=utf8&parseTime=True&loc=Local");
}

// Setup must fill both names with the same engine and open it on the configured schema with limits
// of 1000 open and 10 idle connections.
TEST(ModelsSetup, MakesTheOneEngineOnceForBothNames) {
  testdb::FreshSchema("t_models_setup");
  UseTestDatabase("t_models_setup");
  models::Setup();
  ASSERT_NE(models::SharedEngine, nullptr);
  EXPECT_EQ(models::SharedEngine, restful::Engine);
  EXPECT_EQ(models::SharedEngine->options().max_open, 1000);
  EXPECT_EQ(models::SharedEngine->options().max_idle, 10);
  auto rs = models::SharedEngine->Query("SELECT DATABASE()");
  ASSERT_TRUE(rs) << rs.error().message;
  EXPECT_EQ(rs->rows.at(0).at(0), models::Cell(std::string("t_models_setup")));
  auto first = restful::Engine;
  // No value means no error: once an engine exists the call returns before it minds the unusable
  // text.
  EXPECT_FALSE(restful::SQLInit("mysql", "not a data source", 1, 1, true).has_value());
  EXPECT_EQ(restful::Engine, first);  // the second call changes nothing
}

TEST(ModelsSetupDeathTest, UnusableSettingsEndTheProcess) {
  // This style starts the test program anew for the child, which runs only this test, so an engine
  // made by an earlier test is not there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setting::DatabaseSetting.User = "app";
  setting::DatabaseSetting.Password = "s3cret";
  setting::DatabaseSetting.Host = "127.0.0.1:notaport";
  // The pattern is anchored at both ends, so the child may write just this one timestamped line to
  // stderr.
  EXPECT_EXIT(models::Setup(), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} invalid data source name: [^\n]*\n$");
}

TEST(ModelsSetupDeathTest, FailedInitLeavesNoEngine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in the child process and reports through its exit code: 0 only if both calls fail, the
  // message hides the password and no engine was left behind.
  auto check = [] {
    auto bad_driver = restful::SQLInit("postgres", "u:s3cret@tcp(h:1)/n", 1000, 10, false);
    auto bad_dsn = restful::SQLInit("mysql", "u:s3cret@tcp(h:x)/n", 1000, 10, false);
    bool ok = bad_driver && bad_dsn && bad_dsn->message.find("s3cret") == std::string::npos && !restful::Engine;
    std::exit(ok ? 0 : 2);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
