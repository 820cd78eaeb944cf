// The part-master push at the alternative address ([server] EasUrlTem) through POST
// /authdata/EasSync, with the ERP client of the settings (NewClient) handed to it, in front of two fake ERPs:
// the log-in it sends there, beside the keeper's at [server] EasUrl.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "erp/eas_client.hpp"
#include "erp/erp_fixture.hpp"
#include "setting/setting.hpp"
#include "support/fake_erp.hpp"

namespace {

const std::string kName = "acc-TAVO-user";
const std::string kPassword = "pw&<TAVO>x7";
const std::string kOk = R"({"code":200,"data":"成功","msg":"ok"})";

// The text of the first element of that local name in a body sent.
std::string SentText(const fakehttp::Request& r, const char* name) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(r.body.c_str()));
  auto node = doc.find_node([name](const pugi::xml_node& n) { return std::string(n.name()) == name; });
  return node.text().get();
}

class PartMasterLogin : public erp_test::ErpTest {
 protected:
  void SetUp() override {
    ErpTest::SetUp();
    OneIssueAndOnePart();
    auto& server = settings().server;
    server.EasName = kName;
    server.EasPassword = kPassword;
    server.EasUrl = keeper_erp_.base_url();
    server.EasUrlTem = other_erp_.base_url();
    server.EasNsLogin = "urn:login";
    Lend(erp::NewClient(server, clocks::SystemClock()));
  }
  // The log-in bodies a fake ERP received.
  static std::vector<fakehttp::Request> LogIns(fakeerp::Server& erp) {
    std::vector<fakehttp::Request> out;
    for (auto& r : erp.requests())
      if (r.target.find("EASLogin") != std::string::npos) out.push_back(r);
    return out;
  }
  std::string Sync(const std::string& body) {
    ::testing::internal::CaptureStderr();
    std::string answer = Answer("/authdata/EasSync", body);
    console_ += ::testing::internal::GetCapturedStderr();
    return answer;
  }

  fakeerp::Server keeper_erp_;
  fakeerp::Server other_erp_;
};

// At the alternative address "TAVO" becomes "LRVN" in the user name and the password, once they
// are escaped; the keeper's log-in sends them as they are. Neither shows in the log or the console.
TEST_F(PartMasterLogin, TheAlternativeLogInRewritesTheCredentials) {
  ASSERT_EQ(Sync(R"({"typeIn":5,"billCode":17})"), kOk);
  std::string console = console_;
  ASSERT_EQ(Sync(R"({"typeIn":2,"billCode":"LY-1"})"), kOk);
  console += console_;

  struct Case {
    const char* name;
    fakeerp::Server& erp;
    std::string user, password, escaped;
  } cases[] = {
      {"alternative", other_erp_, "acc-LRVN-user", "pw&<LRVN>x7", ">pw&amp;&lt;LRVN&gt;x7</password>"},
      {"keeper", keeper_erp_, kName, kPassword, ">pw&amp;&lt;TAVO&gt;x7</password>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto logins = LogIns(c.erp);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].body.find(c.escaped), std::string::npos) << logins[0].body;
    EXPECT_EQ(SentText(logins[0], "userName"), c.user);
    EXPECT_EQ(SentText(logins[0], "password"), c.password);
  }
  EXPECT_EQ(Marks("parts"), std::vector<std::string>{"17 1 -"});
  for (const std::string& secret :
       {kPassword, std::string("pw&<LRVN>x7"), std::string("&lt;TAVO&gt;x7"), std::string("&lt;LRVN&gt;x7")}) {
    EXPECT_EQ(Log().find(secret), std::string::npos) << Log();
    EXPECT_EQ(console.find(secret), std::string::npos) << console;
  }
}

}  // namespace
