// Opening the engine at start-up: the options of the settings, SQLInit and OpenDatabase.
#include "service/open_database.hpp"

#include <gtest/gtest.h>

#include "data_api/sqlinit.hpp"
#include "db_driver/setup.hpp"
#include "setting/setting.hpp"
#include "support/testdb.hpp"

namespace {

// Host carries address and port in one text, so the two are joined with a colon here, giving the
// same form as "db:3307" in the next test.
setting::Database TestDatabase(const std::string& schema) {
  auto o = testdb::Options(schema);
  setting::Database database;
  database.User = o.user;
  database.Password = o.password;
  database.Host = o.host + ":" + std::to_string(o.port);
  database.Name = schema;
  return database;
}

TEST(DatabaseOptions, TakesTheSettingsAsTheyAre) {
  setting::Database d;
  d.User = "app";
  // The password holds '@' and ':', which separate the parts of a data source name; it must come
  // out unchanged.
  d.Password = "p@ss:w";
  d.Host = "db:3307";
  d.Name = "equipment";
  d.ReadTimeout = std::chrono::seconds(7);
  auto o = db_driver::DatabaseOptions(d);
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_EQ(o->user, "app");
  EXPECT_EQ(o->password, "p@ss:w");
  EXPECT_EQ(o->host, "db");
  EXPECT_EQ(o->port, 3307u);
  EXPECT_EQ(o->database, "equipment");
  // No connect time-out is set above, so the ten seconds come from DatabaseOptions itself.
  EXPECT_EQ(o->connect_timeout, std::chrono::seconds(10));
  EXPECT_EQ(o->read_timeout, std::chrono::seconds(7));
  EXPECT_EQ(o->request_timeout, std::chrono::seconds(7));  // RequestTimeout absent: the read time-out
  d.RequestTimeout = std::chrono::seconds(3);
  EXPECT_EQ(db_driver::DatabaseOptions(d)->request_timeout, std::chrono::seconds(3));
  // "x" is no port number, so the conversion fails. The password is replaced by a text that is
  // easy to search for, to show that the error message does not carry it.
  d.Host = "db:x";
  d.Password = "s3cret";
  auto bad = db_driver::DatabaseOptions(d);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.find("s3cret"), std::string::npos);
}

TEST(OpenDatabase, MakesTheOneEngineOnce) {
  testdb::FreshSchema("t_models_setup");
  service::OpenDatabase(TestDatabase("t_models_setup"));
  ASSERT_NE(db::Engine, nullptr);
  EXPECT_EQ(db::Engine->options().max_open, 1000);
  EXPECT_EQ(db::Engine->options().max_idle, 10);
  auto rs = db::Engine->Query("SELECT DATABASE()");
  ASSERT_TRUE(rs) << rs.error().message;
  EXPECT_EQ(rs->rows.at(0).at(0), db_driver::Cell(std::string("t_models_setup")));
  // The engine is shared by the whole process. The second SQLInit gets other options and limits of
  // 1 and 1, yet returns no error and leaves the pointer as it was.
  auto first = db::Engine;
  EXPECT_FALSE(data_api::SQLInit("mysql", db_driver::EngineOptions{}, 1, 1, true).has_value());
  EXPECT_EQ(db::Engine, first);  // the second call changes nothing
}

TEST(OpenDatabaseDeathTest, UnusableSettingsEndTheProcess) {
  // The threadsafe style runs the binary again for the child process, so an engine opened by an
  // earlier test is not there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setting::Database database;
  database.User = "app";
  database.Password = "s3cret";
  database.Host = "127.0.0.1:notaport";
  // The pattern allows one stamped line on stderr and nothing after its line break.
  EXPECT_EXIT(service::OpenDatabase(database), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} invalid data source name: [^\n]*\n$");
}

TEST(OpenDatabaseDeathTest, FailedInitLeavesNoEngine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto check = [] {
    // A result that holds a value is an error, so the child exits with 0 when "postgres" is
    // refused and the engine is still null.
    bool ok = data_api::SQLInit("postgres", db_driver::EngineOptions{}, 1000, 10, false) && !db::Engine;
    std::exit(ok ? 0 : 2);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
