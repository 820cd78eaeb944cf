#pragma once
// The WeChat Work jobs against a schema of their own holding the demo installation's tables and
// poll statements (db/18_wxwork_demo.sql as scripts/test.sh loaded it), a fake chat server, a
// fake clock and the log file in a fresh program folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat/cron_wxwork.hpp"
#include "chat/fake_chat.hpp"
#include "db/fixture.hpp"
#include "logging/log_fixture.hpp"
#include "setting/setting.hpp"
#include "support/console_capture.hpp"

namespace wxwork_test {

class JobsTest : public restful_test::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The rows of a query, each cell as text ("NULL" for NULL).
  std::vector<std::vector<std::string>> Select(const std::string& sql);
  // The log file's lines without their place and time: "ERROR [items]", the test's schema named
  // SCHEMA.
  std::vector<std::string> LogLines();
  // Runs f with both console streams captured into out_ and err_ (printed when f failed).
  template <class F>
  void Captured(F f) {
    auto text = testsupport::CaptureConsole(f);
    out_ = std::move(text.out);
    err_ = std::move(text.err);
  }
  // Neither the secret nor any token issued is in the log or the console.
  void ExpectNothingSecret();

  logtest::ProgramDir dir_;
  setting::Server settings_;
  clocks::FakeClock clock_{std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours(12)};
  FakeChat chat_;
  std::unique_ptr<chat::CronWXwork> cron_;
  std::string out_, err_;
};

}  // namespace wxwork_test
