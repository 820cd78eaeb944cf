// Statements printed with show_sql: arguments shown, secrets masked.
#include "db_driver/engine_fixture.hpp"

namespace {

// Captures standard output around queries and compares the whole text, so an extra or missing line
// fails as well.
class EngineShowSql : public EngineTest {};

TEST_F(EngineShowSql, PrintsStatementsWithSecretsMasked) {
  Fresh({}, [](db_driver::EngineOptions& o) { o.show_sql = true; });
  ::testing::internal::CaptureStdout();
  // Covers four printed forms: a string quoted with its inner quotes escaped, a Secret as ***, a
  // bare number, and monostate as NULL.
  Must(engine_->Query("SELECT ?, ?, ?, ?",
                      {std::string("a \"b\""), db_driver::Secret{"hunter2"}, std::int64_t{7}, std::monostate{}}));
  Must(engine_->Query("SELECT 1"));
  auto out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[SQL] SELECT ?, ?, ?, ? [\"a \\\"b\\\"\", ***, 7, NULL]\n[SQL] SELECT 1\n");
  EXPECT_EQ(out.find("hunter2"), std::string::npos);
}

TEST_F(EngineShowSql, PrintsNothingWhenOff) {
  Fresh();
  ::testing::internal::CaptureStdout();
  Must(engine_->Query("SELECT ?", {db_driver::Secret{"hunter2"}}));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
