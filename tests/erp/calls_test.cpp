/*
 * Posts log-in, material and bill calls to a fake ERP server and checks both directions: the
 * request that arrived and the outcome made from the canned reply. The log-in yields a session id
 * that the other two calls carry in their envelopes. Those two return an empty optional for
 * success and otherwise the failure text. Tests set a reply with Answer before they call, then
 * read what was sent through requests().
 */
#include "erp/calls.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <pugixml.hpp>

#include "erp/soap_post.hpp"
#include "support/fake_erp.hpp"

namespace {

using namespace std::chrono_literals;
using erp::EASLoginInfo;
using erp::Outcome;
using erp::Parts;
using erp::Peer;

// Gives each test its own fake server and a peer that points at it.
class ErpCalls : public ::testing::Test {
 protected:
  // The password and the log-in namespace both hold TAVO, so a test can tell whether an envelope
  // was rewritten for the alternative address. The password also holds & and <, which must survive
  // escaping. The total limit is cut to two seconds so that a stuck call ends soon.
  Peer PeerAt(const std::string& url) {
    Peer peer{{"erp-user", "pw&<TAVO>", "eas", "LRVN", "L2", "1", url},
              {"http://TAVO.example/login", "urn:material", "urn:bill"},
              erp::DefaultLimits()};
    peer.limits.total = 2s;
    return peer;
  }
  fakeerp::Server erp_;
  // Must stay below erp_: members are initialised in declaration order, and this one asks the
  // server for its address.
  Peer peer_ = PeerAt(erp_.base_url());
};

// The text of the first element of that local name in the body sent.
std::string SentText(const fakehttp::Request& r, const char* name) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(r.body.c_str()));
  // The whole name is compared, prefix included, so callers ask for "ns1:SessionId". Without a
  // match the node is null, and its text reads as empty.
  auto node = doc.find_node([name](const pugi::xml_node& n) { return std::string(n.name()) == name; });
  return node.text().get();
}

TEST_F(ErpCalls, EachCallPostsItsEnvelopeToItsPath) {
  ASSERT_EQ(erp::EASWebServiceLogin(peer_, "").session_id, fakeerp::kSessionId);
  ASSERT_EQ(erp::EASWebServicInsertParts(peer_, "SID-7", Parts{"M1", "皮带", "G", "A-1", "个", "K"}, ""), std::nullopt);
  ASSERT_EQ(erp::EASWebServicInsertPartsuselaid(peer_, "SID-8", R"({"number":"B1"})", "PurInWarehsBill"), std::nullopt);
  auto sent = erp_.requests();
  // ASSERT, because the checks below index the three requests in the order they were sent.
  ASSERT_EQ(sent.size(), 3u);
  const char* paths[] = {"/ormrpc/services/EASLogin?wsdl", "/ormrpc/services/WSSynMasterDataFacade?wsdl",
                         "/ormrpc/services/WSSCMWebServiceFacade?wsdl"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].method, "POST");
    EXPECT_EQ(sent[i].target, paths[i]);
    EXPECT_EQ(sent[i].header("Content-Type"), "text/xml");
    EXPECT_EQ(sent[i].header("SOAPAction"), "application/soap+xml");
  }
  EXPECT_EQ(SentText(sent[0], "userName"), "erp-user");
  EXPECT_EQ(SentText(sent[0], "password"), "pw&<TAVO>");
  EXPECT_NE(sent[0].body.find("http://TAVO.example/login"), std::string::npos);  // the keeper's log-in: unchanged
  // The envelope closes the session element on a new line, so the id is followed by a line break
  // and eight spaces.
  EXPECT_EQ(SentText(sent[1], "ns1:SessionId"), "SID-7\n        ");
  // The record is compared as text, so key order matters too. status 0 is not among the values
  // passed in Parts.
  EXPECT_EQ(SentText(sent[1], "request"),
            R"({"materialNumber":"M1","materialName":"皮带","materialGroup":"G","model":"A-1","baseUnit":"个",)"
            R"("status":0,"kaClass":"K"})");
  EXPECT_EQ(SentText(sent[2], "ns1:SessionId"), "SID-8\n        ");
  EXPECT_EQ(SentText(sent[2], "billType"), "PurInWarehsBill");
  EXPECT_EQ(SentText(sent[2], "billDataJSON"), R"({"number":"B1"})");
}

// The part-master push logs in and sends at its own address; the bill never goes there.
TEST_F(ErpCalls, AlternativeAddressServesLogInAndMaterialOnly) {
  fakeerp::Server other;
  auto login = erp::EASWebServiceLogin(peer_, other.base_url());
  ASSERT_EQ(login.error, std::nullopt);
  // The session came from the other server. The bill call below takes no address argument, so it
  // can only go to the peer's own.
  ASSERT_EQ(erp::EASWebServicInsertParts(peer_, login.session_id, Parts{}, other.base_url()), std::nullopt);
  ASSERT_EQ(erp::EASWebServicInsertPartsuselaid(peer_, login.session_id, "{}", "T"), std::nullopt);
  auto sent = other.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(erp_.requests().size(), 1u);
  // With an alternative address TAVO becomes LRVN throughout the log-in: in the namespace here and
  // in the password below.
  EXPECT_EQ(sent[0].body.find("TAVO.example"), std::string::npos);
  EXPECT_NE(sent[0].body.find("http://LRVN.example/login"), std::string::npos);
  EXPECT_EQ(SentText(sent[0], "password"), "pw&<LRVN>");  // the credentials too
}

// A failed log-in must leave the session id empty and give an error text that is not empty. The
// HTTP status outranks the body: a 500 that carries SESSION-X still gives no session.
TEST_F(ErpCalls, LogInFailsWithoutASession) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  } cases[] = {
      {"no multiRef", 200, fakeerp::LoginReplyWithoutSession()},
      {"empty session id", 200, fakeerp::LoginReply("")},
      {"SOAP fault", 500, fakeerp::SoapFault("wrong password")},
      {"HTTP 500 with a session", 500, fakeerp::LoginReply("SESSION-X")},
      {"malformed", 200, fakeerp::kMalformed},
      {"empty body", 200, ""},
  };
  for (const auto& c : cases) {
    erp_.Answer(c.status, c.body);
    auto login = erp::EASWebServiceLogin(peer_, "");
    EXPECT_EQ(login.session_id, "") << c.name;
    // ASSERT guards the dereference of error on the next line.
    ASSERT_NE(login.error, std::nullopt) << c.name;
    EXPECT_FALSE(login.error->empty()) << c.name;
  }
  erp_.Answer(500, fakeerp::SoapFault("wrong password"));
  EXPECT_NE(erp::EASWebServiceLogin(peer_, "").error->find("wrong password"), std::string::npos);
}

// One canned reply and the outcome the call must make of it, shared by the material and bill
// tables.
struct OutcomeCase {
  const char* name;
  int status;
  std::string body;
  Outcome want;  // nullopt: success; "*": the whole body
};

// Success is the empty optional, not an empty text: a refusal without a message is expected as ""
// and still counts as a failure.
void ExpectOutcome(const OutcomeCase& c, const Outcome& got) {
  if (!c.want) {
    EXPECT_EQ(got, std::nullopt) << c.name;
    return;
  }
  ASSERT_NE(got, std::nullopt) << c.name;
  EXPECT_EQ(*got, *c.want == "*" ? c.body : *c.want) << c.name;
}

// A success text of "0" refuses the record and yields message, or "" if that is missing or not a
// text. Other success texts accept it, even "yes". If success is missing or a number, or the reply
// can't be read, the whole body becomes the error. A 500 fails even when its body reports success.
TEST_F(ErpCalls, MaterialOutcomes) {
  const OutcomeCase cases[] = {
      {"success 1", 200, fakeerp::MaterialReply(R"({"success":"1","message":"ok"})"), std::nullopt},
      {"success other text", 200, fakeerp::MaterialReply(R"({"success":"yes"})"), std::nullopt},
      {"success 0", 200, fakeerp::MaterialReply(R"({"success":"0","message":"物料已存在"})"), "物料已存在"},
      {"success 0 without message", 200, fakeerp::MaterialReply(R"({"success":"0"})"), ""},
      {"success 0, message a number", 200, fakeerp::MaterialReply(R"({"success":"0","message":3})"), ""},
      {"success a number", 200, fakeerp::MaterialReply(R"({"success":0})"), "*"},
      {"no success", 200, fakeerp::MaterialReply(R"({"message":"x"})"), "*"},
      {"return not JSON", 200, fakeerp::MaterialReply("oops"), "*"},
      {"no return", 200, fakeerp::BillReply(R"({"success":"1"})"), "*"},
      {"malformed", 200, fakeerp::kMalformed, "*"},
      {"SOAP fault", 500, fakeerp::SoapFault("session expired"), "*"},
      {"HTTP 500 with success", 500, fakeerp::MaterialReply(R"({"success":"1"})"), "*"},
  };
  for (const auto& c : cases) {
    erp_.Answer(c.status, c.body);
    ExpectOutcome(c, erp::EASWebServicInsertParts(peer_, "SID", Parts{}, ""));
  }
}

// Only the text "0" in status means success; the number 0 is a failure. A refusal yields the first
// message of the first billErrors entry, here 库存不足 and not "other". If there is no such text, the
// JSON inside the return element is the error, and without a usable status it is the whole body.
// An empty 500 reply has no body to show, so a fixed text with the status code takes its place.
TEST_F(ErpCalls, BillOutcomes) {
  const std::string refused = R"({"status":1,"billErrors":[{"number":"B1","errorMsgs":["库存不足","other"]}]})";
  const std::string not_text = R"({"status":"1","billErrors":[{"errorMsgs":[{"m":"x"}]}]})";
  const std::string number_zero = R"({"status":0})";
  const OutcomeCase cases[] = {
      {"status text 0", 200, fakeerp::BillReply(R"({"status":"0"})"), std::nullopt},
      {"status number 0", 200, fakeerp::BillReply(number_zero), number_zero},
      {"first error message", 200, fakeerp::BillReply(refused), "库存不足"},
      {"error message not a text", 200, fakeerp::BillReply(not_text), not_text},
      {"billErrors empty", 200, fakeerp::BillReply(R"({"status":"2","billErrors":[]})"),
       R"({"status":"2","billErrors":[]})"},
      {"billErrors entry not an object", 200, fakeerp::BillReply(R"({"status":"2","billErrors":["x"]})"),
       R"({"status":"2","billErrors":["x"]})"},
      {"no status", 200, fakeerp::BillReply(R"({"billErrors":[]})"), "*"},
      {"return not JSON", 200, fakeerp::BillReply("oops"), "*"},
      {"empty return", 200, fakeerp::BillReply(""), "*"},
      {"no return", 200, fakeerp::MaterialReply(R"({"status":"0"})"), "*"},
      {"malformed", 200, fakeerp::kMalformed, "*"},
      {"SOAP fault", 500, fakeerp::SoapFault("server error"), "*"},
      {"HTTP 503 with status 0", 503, fakeerp::BillReply(R"({"status":"0"})"), "*"},
      {"HTTP 500 empty", 500, "", "ERP answered HTTP 500"},
  };
  for (const auto& c : cases) {
    erp_.Answer(c.status, c.body);
    ExpectOutcome(c, erp::EASWebServicInsertPartsuselaid(peer_, "SID", "{}", "T"));
  }
}

TEST_F(ErpCalls, UnreachableSilentOrMissingPeerFails) {
  // Nothing listens on this port, so the connection itself fails.
  Peer closed = PeerAt("http://127.0.0.1:" + std::to_string(fakehttp::ClosedPort()));
  EXPECT_NE(erp::EASWebServiceLogin(closed, "").error, std::nullopt);
  EXPECT_NE(erp::EASWebServicInsertPartsuselaid(closed, "SID", "{}", "T"), std::nullopt);

  Peer none = PeerAt("");
  EXPECT_EQ(erp::EASWebServiceLogin(none, "").error, "no ERP address configured");
  EXPECT_EQ(erp::EASWebServicInsertParts(none, "SID", Parts{}, ""), "no ERP address configured");

  // The server now gives no answer, so only the total limit can end the call. One second is
  // allowed, and the check below leaves room up to five for a slow machine.
  erp_.Hang();
  peer_.limits.total = 1s;
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(erp::EASWebServicInsertPartsuselaid(peer_, "SID", "{}", "T"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
