/*
 * Builds a client from server settings with NewClient and drives it against a fake ERP server, or
 * with no address at all. The settings fill the log-in envelope, the log-in yields a session, and
 * the bill call carries it. A session is asked for first, since the client does not add one to the
 * bill by itself.
 */
#include "erp/eas_client.hpp"

#include <gtest/gtest.h>

#include "setting/setting.hpp"
#include "support/fake_erp.hpp"

namespace {

class NewClientTest : public ::testing::Test {
 protected:
  // Two values that appear nowhere else, so finding them in the envelopes proves they came from
  // the settings.
  void SetUp() override {
    server_.EasNsLogin = "urn:from-settings-login";
    server_.EasNsBill = "urn:from-settings-bill";
  }
  setting::Server server_;
};

// The client logs in through its keeper once and sends the bill with that session.
TEST_F(NewClientTest, LogsInOnceAndSends) {
  fakeerp::Server erp;
  server_.EasName = "erp-user";
  server_.EasPassword = "pw";
  server_.EasUrl = erp.base_url();
  auto client = erp::NewClient(server_, clocks::SystemClock());
  ASSERT_NE(client, nullptr);
  std::string session = client->RequestSession();
  ASSERT_EQ(session, fakeerp::kSessionId);
  // Must return the session already held. The count of two requests below, one log-in and one
  // bill, shows that no second log-in was sent.
  ASSERT_EQ(client->RequestSession(), session);
  ASSERT_EQ(client->InsertPartsuselaid(session, R"({"number":"B1"})", "PurInWarehsBill"), std::nullopt);

  auto sent = erp.requests();
  ASSERT_EQ(sent.size(), 2u);
  const std::string& login = sent[0].body;
  // Only the user, password and address are set in this test; eas, LRVN, L2 and 1 must be there
  // without that.
  for (const char* part : {"<userName xsi:type=\"xsd:string\" xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/"
                           "encoding/\">erp-user</userName>",
                           ">pw</password>", ">eas</slnName>", ">LRVN</dcName>", ">L2</language>", ">1</dbType>",
                           "xmlns:log=\"urn:from-settings-login\""})
    EXPECT_NE(login.find(part), std::string::npos) << part;
  EXPECT_NE(sent[1].body.find("xmlns:app=\"urn:from-settings-bill\""), std::string::npos);
}

TEST_F(NewClientTest, WithoutAnAddressCallsFailAndNothingBreaks) {
  auto client = erp::NewClient(server_, clocks::SystemClock());
  ASSERT_NE(client, nullptr);
  // RequestSession returns a plain string, so a failure is told by its "error: " prefix. LoginAt
  // has an error field for it.
  EXPECT_EQ(client->RequestSession(), "error: no ERP address configured");
  EXPECT_NE(client->InsertPartsuselaid("SESSION-1", "{}", "T"), std::nullopt);
  EXPECT_NE(client->LoginAt("").error, std::nullopt);
}

}  // namespace
