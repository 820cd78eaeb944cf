#pragma once
// A schema with named statements and an item table, an engine and a statement store on it, the
// service's router with a post-commit seam of the test's own, a token for "alice" and the log file
// of the test.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/post_commit.hpp"
#include "db/test_schema.hpp"
#include "erp/bill_sync.hpp"
#include "erp/erp.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/services.hpp"
#include "support/testdb.hpp"
#include "support/tokens.hpp"

namespace data_api_test {

inline const std::string kSecret = "data-api-secret";

inline std::vector<std::string> Schema() {
  return {
      "CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100) NOT NULL, sqlstr TEXT,"
      " params VARCHAR(1000), enable INT NOT NULL DEFAULT 1, remark VARCHAR(255), KEY idx_sqlname (sqlname))",
      "CREATE TABLE err_msg (id INT AUTO_INCREMENT PRIMARY KEY, err VARCHAR(500) NOT NULL, msg VARCHAR(500),"
      " UNIQUE KEY uk_err (err))",
      "CREATE TABLE item (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(50) NOT NULL, qty INT,"
      " owner VARCHAR(50), UNIQUE KEY uk_name (name))",
      "INSERT INTO item (name, qty, owner) VALUES ('a', 1, 'alice'), ('b', 2, 'bob'), ('c', 3, NULL),"
      " ('d', 4, 'alice'), ('e', 5, 'bob')",
      "CREATE PROCEDURE add_then_fail(IN n VARCHAR(50)) BEGIN INSERT INTO item (name, qty) VALUES (n, 9);"
      " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused after insert'; END",
      "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
      " ('getItems', 'SELECT id, name, qty FROM item WHERE qty >= ? ORDER BY id', 'minQty', 1),"
      " ('getItemsOPEN', 'SELECT id, name FROM item WHERE qty >= ? ORDER BY id', 'minQty', 1),"
      " ('whoAmI', 'SELECT ? AS pasture, ? AS who', 'pastureId, jwt_username', 1),"
      " ('whoAmIOPEN', 'SELECT ? AS pasture, ? AS who', 'pastureId, jwt_username', 1),"
      " ('echo', 'SELECT ? AS v', 'v', 1),"
      " ('disabledOne', 'SELECT 1 AS one', '', 0),"
      " ('badColumn', 'SELECT nosuch FROM item', '', 1),"
      " ('twoStatements', 'SELECT 1; SELECT 2', '', 1),"
      " ('getNoMesList', 'SELECT id FROM item WHERE id = ?', 'id', 1),"
      " ('addItem', 'INSERT INTO item (name, qty, owner) VALUES (?, ?, ?)', 'name,qty,jwt_username', 1),"
      " ('addItemOPEN', 'INSERT INTO item (name, qty, owner) VALUES (?, ?, ?)', 'name,qty,jwt_username', 1),"
      " ('addThenFail', 'CALL add_then_fail(?)', 'name', 1),"
      " ('setQty', 'UPDATE item SET qty = ? WHERE name = ?', 'qty,name', 1),"
      " ('login', 'SELECT COUNT(*) AS n FROM item WHERE name = ? AND owner = ?', 'name,password', 1)",
  };
}

class DataApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace();
    ASSERT_EQ(logging::Open(dir_->log_files()), std::nullopt);
    settings().app.JwtSecret = kSecret;
    settings().app.JwtIssuer = "";
    settings().server.RunMode = "test";
    settings().server.NoAuth = 0;
    settings().database.CacheApiSql = false;
    settings().database.ShowGetSqllog = false;
    schema_ = restful_test::TestSchema("t_api");
    testdb::FreshSchema(schema_, Schema());
    UseEngine(db_driver::Engine::Create(testdb::Options(schema_)).value());
  }
  void TearDown() override {
    if (statements_) statements_->errors().WaitRecordings();
    after_commit_.Drain();  // the tasks may use the test's members
  }

  // The records the services are made from; the program directory is the test's folder.
  setting::Loaded& settings() { return dir_->settings; }

  static std::string Token(const std::string& user = "alice") {
    return tokens::Signed(R"({"username":")" + user + R"(","exp":4102444800})", kSecret);
  }

  // The engine the requests run on, and a store over it with the [database] record as it is now.
  void UseEngine(std::shared_ptr<db_driver::Engine> engine) {
    engine_ = std::move(engine);
    statements_ = testsvc::Store(engine_, settings().database);
  }
  // The services over them, with the bill sync over the ERP client as it is now.
  app::Services Services(const db::PostCommit* post_commit = nullptr) {
    auto services = testsvc::Services(settings(), statements_, clocks::SystemClock(), post_commit);
    services.bill_sync = std::make_shared<erp::BillSyncer>(
        erp::SyncDeps{.engine = engine_, .erp = erp_client_, .eas_url_tem = settings().server.EasUrlTem});
    return services;
  }

  // Posts the body through the service's router; with a token unless told otherwise.
  http::Context Post(const std::string& path, const std::string& body, bool with_token = true) {
    auto router = routers::InitRouter(Services(&post_commit_)).value();
    auto ctx = testreq::Request("POST", path, {{"Content-Type", "application/json"}});
    if (with_token) ctx.headers.emplace("token", Token());
    ctx.body = body;
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    console_ = ::testing::internal::GetCapturedStdout();
    return ctx;
  }
  std::string Answer(const std::string& path, const std::string& body, bool with_token = true) {
    return testreq::Body(Post(path, body, with_token));
  }

  std::string Log() const { return logtest::ReadFile(dir_->log_file()); }

  // The first column of every row of a query, as texts.
  std::vector<std::string> Column(const std::string& sql) {
    auto rs = engine_->Query(sql);
    EXPECT_TRUE(rs) << (rs ? "" : rs.error().message);
    std::vector<std::string> out;
    if (!rs) return out;
    for (const auto& row : rs->rows) {
      const auto& cell = row.at(0);
      if (const auto* s = std::get_if<std::string>(&cell))
        out.push_back(*s);
      else if (const auto* i = std::get_if<std::int64_t>(&cell))
        out.push_back(std::to_string(*i));
      else
        out.push_back("NULL");
    }
    return out;
  }

  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  std::shared_ptr<db::StatementStore> statements_;
  std::shared_ptr<erp::Erp> erp_client_;  // the ERP client of the services' bill sync
  std::string console_;                   // what the request printed on standard output
  db::TaskPool after_commit_{db::kAfterCommitThreads, db::kAfterCommitQueue};
  db::PostCommit post_commit_{after_commit_};  // the router's seam

 private:
  std::optional<logtest::ProgramDir> dir_;
};

}  // namespace data_api_test
