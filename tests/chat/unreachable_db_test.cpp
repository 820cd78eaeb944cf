// The three jobs when no database connection can be had: the failed begin is announced as each
// job announces it, and every statement fails on its own.
#include <gtest/gtest.h>

#include "chat/jobs_fixture.hpp"
#include "support/fake_http.hpp"
#include "support/testdb.hpp"

namespace {

class WXworkNoDatabase : public wxwork_test::JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    auto options = testdb::Options(schema_);
    options.unix_socket.clear();
    options.port = static_cast<unsigned>(fakehttp::ClosedPort());
    auto engine = db_driver::Engine::Create(options);
    ASSERT_TRUE(engine.ok());
    cron_ = std::make_unique<chat::CronWXwork>(settings_, engine.value(), clock_, chat::NewClient(settings_, clock_));
  }
  // Whether each log line begins with its head.
  void ExpectLogHeads(const std::vector<std::string>& heads) {
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), heads.size());
    for (std::size_t i = 0; i < heads.size(); ++i) EXPECT_EQ(lines[i].rfind(heads[i], 0), 0u) << lines[i];
  }
};

TEST_F(WXworkNoDatabase, EachJobAnnouncesTheFailedBegin) {
  chat_.set_user_list({200, R"({"errcode":0,"userlist":[{"userid":"a"}]})"});
  Captured([&] { cron_->Getuseinfor(); });
  ExpectLogHeads({"ERROR [insert into wxworkuser err  Error 200", "ERROR [tx.Begin 事务启动失败__error: Error 200"});
  EXPECT_EQ(out_ + err_, "");

  Captured([&] { cron_->GetMsg(); });
  EXPECT_EQ(err_.rfind("tx.Begin 事务启动失败__error: Error 200", 0), 0u) << err_;
  Captured([&] { cron_->GetPartsInfo(); });
  EXPECT_EQ(err_.rfind("tx.Begin 事务启动失败__error: Error 200", 0), 0u) << err_;
  ExpectLogHeads({"ERROR [insert into wxworkuser err  Error 200", "ERROR [tx.Begin 事务启动失败__error: Error 200",
                  "ERROR [select from sqls err  Error 200", "ERROR [获取备件同步成功与否__error: Error 200",
                  "ERROR [获取备件同步成功与否__error: Error 200"});
  ExpectNothingSecret();
}

}  // namespace
