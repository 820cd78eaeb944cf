/*
 * Fills the three envelope kinds, log-in, material and bill, through ReplaceStrWebSevice and
 * checks the text it returns. Most tests parse that text first and look at names, order and
 * decoded values; one compares whole envelopes byte for byte. The helpers check the parts that the
 * kinds share: the root with its namespaces, the string parameters and the session header. Further
 * tests cover unknown kinds, values that look like placeholders and the rewriting for the
 * alternative address.
 */
#include "erp/envelope.hpp"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

using erp::EnvelopeValues;
using erp::Namespaces;
using erp::ReplaceStrWebSevice;

// Three different values, so an envelope built with the wrong namespace can't pass.
const Namespaces kNs{"urn:ns-login", "urn:ns-material", "urn:ns-bill"};
constexpr const char* kEncoding = "http://schemas.xmlsoap.org/soap/encoding/";

// Holds the document together with access to its nodes. The nodes are handles into doc and are
// valid only while this object lives.
struct Parsed {
  pugi::xml_document doc;
  pugi::xml_node root() const { return doc.document_element(); }
  pugi::xml_node body() const { return root().child("soapenv:Body"); }
};

// Fills an argument instead of returning the document, because ASSERT works only in a function
// that returns void.
void Parse(const std::string& text, Parsed& out) {
  // By default the parser drops text made only of white space; the extra flag keeps it where it is
  // an element's sole content.
  auto result = out.doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  ASSERT_TRUE(result) << result.description() << "\n" << text;
}

// Keeps document order, so comparing the list also catches an attribute that is added, lost or
// moved.
std::vector<std::string> AttributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (auto a : node.attributes()) names.push_back(a.name());
  return names;
}

std::vector<std::string> ChildNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (auto c : node.children())
    if (c.type() == pugi::node_element) names.push_back(c.name());
  return names;
}

// The root declares exactly four namespaces. Three are fixed; the fourth belongs to the operation,
// with prefix log, web or app, and its value comes from Namespaces.
void ExpectEnvelopeRoot(const pugi::xml_node& root, const std::string& prefix, const std::string& ns) {
  EXPECT_STREQ(root.name(), "soapenv:Envelope");
  EXPECT_EQ(AttributeNames(root),
            (std::vector<std::string>{"xmlns:xsi", "xmlns:xsd", "xmlns:soapenv", "xmlns:" + prefix}));
  EXPECT_STREQ(root.attribute("xmlns:xsi").value(), "http://www.w3.org/2001/XMLSchema-instance");
  EXPECT_STREQ(root.attribute("xmlns:xsd").value(), "http://www.w3.org/2001/XMLSchema");
  EXPECT_STREQ(root.attribute("xmlns:soapenv").value(), "http://schemas.xmlsoap.org/soap/envelope/");
  EXPECT_EQ(root.attribute(("xmlns:" + prefix).c_str()).value(), ns);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"soapenv:Header", "soapenv:Body"}));
}

// The type differs by envelope: the log-in writes xsd:string, material and bill write
// soapenc:string. All of them declare soapenc on the element itself.
void ExpectStringParam(const pugi::xml_node& node, const char* type) {
  EXPECT_STREQ(node.attribute("xsi:type").value(), type) << node.name();
  EXPECT_STREQ(node.attribute("xmlns:soapenc").value(), kEncoding) << node.name();
}

TEST(ErpEnvelope, LoginCarriesTheCredentialsInOrderEscaped) {
  // The last three values, session, JSON and bill type, have no place in a log-in. The exact lists
  // of children below would show it if one slipped in.
  EnvelopeValues v{"张三&<co>", "p&ss<word>", "eas", "LRVN", "L2", "1", "ignored", "ignored", "ignored"};
  std::string text = ReplaceStrWebSevice(kNs, "login", v);
  ASSERT_EQ(text.back(), '\n');
  // Looked for in the raw text, because parsing turns the entities back into & and < and would
  // hide how they were written.
  EXPECT_NE(text.find("p&amp;ss&lt;word&gt;"), std::string::npos);
  Parsed p;
  Parse(text, p);
  ExpectEnvelopeRoot(p.root(), "log", kNs.login);
  // A log-in has no session yet, so its header is empty.
  EXPECT_TRUE(p.root().child("soapenv:Header").first_child().empty());
  auto login = p.body().child("log:login");
  EXPECT_STREQ(login.attribute("soapenv:encodingStyle").value(), kEncoding);
  EXPECT_EQ(ChildNames(login),
            (std::vector<std::string>{"userName", "password", "slnName", "dcName", "language", "dbType"}));
  EXPECT_STREQ(login.child("userName").text().get(), "张三&<co>");
  EXPECT_STREQ(login.child("password").text().get(), "p&ss<word>");
  EXPECT_STREQ(login.child("slnName").text().get(), "eas");
  EXPECT_STREQ(login.child("dcName").text().get(), "LRVN");
  EXPECT_STREQ(login.child("language").text().get(), "L2");
  EXPECT_STREQ(login.child("dbType").text().get(), "1");
  for (const char* name : {"userName", "password", "slnName", "dcName", "language"})
    ExpectStringParam(login.child(name), "xsd:string");
  EXPECT_STREQ(login.child("dbType").attribute("xsi:type").value(), "xsd:int");
  // dbType is the one parameter typed xsd:int, and it carries no soapenc declaration.
  EXPECT_TRUE(login.child("dbType").attribute("xmlns:soapenc").empty());
}

// The session element uses the log-in namespace, even inside the material and bill envelopes.
void ExpectSessionHeader(const Parsed& p, const std::string& id) {
  auto session = p.root().child("soapenv:Header").child("ns1:SessionId");
  ASSERT_TRUE(session);
  EXPECT_STREQ(session.attribute("xmlns:ns1").value(), kNs.login.c_str());
  // The line break and eight spaces before the closing tag are part of the element's text, so they
  // are compared as well.
  EXPECT_EQ(std::string(session.text().get()), id + "\n        ");
}

TEST(ErpEnvelope, MaterialCarriesTheSessionAndTheRecord) {
  EnvelopeValues v;
  // Holds an & so that the header's escaping is checked along with the body's.
  v.SessionId = "SID-1&2";
  v.strJson = R"({"materialName":"a<b"})";
  Parsed p;
  Parse(ReplaceStrWebSevice(kNs, "InsertParts", v), p);
  ExpectEnvelopeRoot(p.root(), "web", kNs.material);
  ExpectSessionHeader(p, "SID-1&2");
  auto op = p.body().child("web:synMaterial");
  EXPECT_STREQ(op.attribute("soapenv:encodingStyle").value(), kEncoding);
  // The record travels as JSON text inside one request element, not as elements of its own; its <
  // must come back unchanged.
  EXPECT_EQ(ChildNames(op), (std::vector<std::string>{"request"}));
  ExpectStringParam(op.child("request"), "soapenc:string");
  EXPECT_STREQ(op.child("request").text().get(), R"({"materialName":"a<b"})");
}

TEST(ErpEnvelope, BillCarriesTypeDataAndFixedStatus) {
  EnvelopeValues v;
  v.SessionId = "SID-2";
  v.strJson = R"({"number":"R&D-1"})";
  v.billType = "PurInWarehsBill";
  Parsed p;
  Parse(ReplaceStrWebSevice(kNs, "InsertPartsuselaidStr", v), p);
  ExpectEnvelopeRoot(p.root(), "app", kNs.bill);
  ExpectSessionHeader(p, "SID-2");
  auto op = p.body().child("app:importBill");
  EXPECT_STREQ(op.attribute("soapenv:encodingStyle").value(), kEncoding);
  EXPECT_EQ(ChildNames(op), (std::vector<std::string>{"billType", "billDataJSON", "billStatus"}));
  ExpectStringParam(op.child("billType"), "soapenc:string");
  ExpectStringParam(op.child("billDataJSON"), "soapenc:string");
  EXPECT_STREQ(op.child("billType").text().get(), "PurInWarehsBill");
  EXPECT_STREQ(op.child("billDataJSON").text().get(), R"({"number":"R&D-1"})");
  // EnvelopeValues was given nothing for this: the 2 is fixed in the envelope, and tests can only
  // check that it is there.
  EXPECT_STREQ(op.child("billStatus").text().get(), "2");
  EXPECT_STREQ(op.child("billStatus").attribute("xsi:type").value(), "xsd:int");
}

// Each envelope as it goes out, to the byte.
TEST(ErpEnvelope, EachEnvelopeToTheByte) {
  // Given in field order: six log-in values, then session, JSON and bill type. &, < and > must
  // come out as entities, while the quotes in the JSON stay as they are.
  const EnvelopeValues v{"u&1", "p<2", "sln", "dc", "L2", "3", "SID>4", R"({"a":"b"})", "006"};
  // The opening tag is the same for all three kinds apart from the last namespace, so prefix and
  // value are filled in here.
  const auto root = [](const std::string& prefix, const std::string& ns) {
    return R"(<soapenv:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:)" +
           prefix + "=\"" + ns + "\">\n";
  };
  // Shared by material and bill. The break after the escaped id belongs to the expected bytes, so
  // this literal must not be re-indented.
  const std::string session = R"(   <soapenv:Header>
      <ns1:SessionId xmlns:ns1="urn:ns-login">SID&gt;4
        </ns1:SessionId>
   </soapenv:Header>
   <soapenv:Body>
)";
  const std::string end = "   </soapenv:Body>\n</soapenv:Envelope>\n";
  struct Case {
    const char* kind;
    std::string text;
  };
  // White space inside these literals counts: a changed indent or a lost line break fails the
  // comparison even though the XML would mean the same.
  const Case cases[] = {
      {"login", root("log", "urn:ns-login") + R"(   <soapenv:Header/>
   <soapenv:Body>
      <log:login soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
         <userName xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">u&amp;1</userName>
         <password xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">p&lt;2</password>
         <slnName xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">sln</slnName>
         <dcName xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">dc</dcName>
         <language xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">L2</language>
         <dbType xsi:type="xsd:int">3</dbType>
      </log:login>
)" + end},
      {"InsertParts", root("web", "urn:ns-material") + session +
                          R"(      <web:synMaterial soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
         <request xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">{"a":"b"}</request>
      </web:synMaterial>
)" + end},
      {"InsertPartsuselaidStr",
       root("app", "urn:ns-bill") + session +
           R"(      <app:importBill soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
         <billType xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">006</billType>
         <billDataJSON xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">{"a":"b"}</billDataJSON>
         <billStatus xsi:type="xsd:int">2</billStatus>
      </app:importBill>
)" + end},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceStrWebSevice(kNs, c.kind, v), c.text) << c.kind;
}

TEST(ErpEnvelope, UnknownKindIsEmpty) {
  // Kinds are matched exactly: "Login" fails on its capital, and "InsertPartsuselaid" lacks the
  // final Str. The result is an empty text, so a caller can tell that nothing was built.
  for (const char* kind : {"", "Login", "InsertPartsuselaid", "bill"})
    EXPECT_EQ(ReplaceStrWebSevice(kNs, kind, EnvelopeValues{}), "") << kind;
}

// A value that looks like a placeholder is sent as it is, not filled again.
TEST(ErpEnvelope, ValuesAreNeverFilledTwice) {
  // If the values were put in one after another over the whole text, the user name "password?"
  // would be taken for the password's place and turn into "secret". Each value must land once, in
  // its own element.
  EnvelopeValues v{"password?", "secret", "dcName?", "LRVN", "L2", "1", "", "", ""};
  Parsed p;
  Parse(ReplaceStrWebSevice(kNs, "login", v), p);
  auto login = p.body().child("log:login");
  EXPECT_STREQ(login.child("userName").text().get(), "password?");
  EXPECT_STREQ(login.child("password").text().get(), "secret");
  EXPECT_STREQ(login.child("slnName").text().get(), "dcName?");
}

// At the alternative address every "TAVO" of the filled envelope becomes "LRVN", inside the
// values too, after they were escaped.
TEST(ErpEnvelope, AlternativeLoginRewritesTheWholeFilledEnvelope) {
  Namespaces ns{"http://erp.TAVO.example/login", "", ""};
  // TAVO stands in the user, the password and the data centre, and the namespace above holds it as
  // well. Escaping changes only the signs around it: pw&<TAVO>x7 becomes pw&amp;&lt;TAVO&gt;x7, so
  // the later replacement still finds the word.
  EnvelopeValues v{"acc-TAVO-user", "pw&<TAVO>x7", "eas", "TAVO", "L2", "1", "", "", ""};
  struct Case {
    bool alternative;
    const char *ns, *user, *password, *escaped, *dc;
  } cases[] = {
      {false, "http://erp.TAVO.example/login", "acc-TAVO-user", "pw&<TAVO>x7", ">pw&amp;&lt;TAVO&gt;x7<", "TAVO"},
      {true, "http://erp.LRVN.example/login", "acc-LRVN-user", "pw&<LRVN>x7", ">pw&amp;&lt;LRVN&gt;x7<", "LRVN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alternative);
    const std::string text = ReplaceStrWebSevice(ns, "login", v, c.alternative);
    EXPECT_NE(text.find(c.escaped), std::string::npos) << text;
    // Holds both ways: the rewritten envelope has no TAVO left anywhere, and the plain one must
    // still contain it.
    EXPECT_EQ(text.find("TAVO") == std::string::npos, c.alternative) << text;
    Parsed p;
    Parse(text, p);
    EXPECT_STREQ(p.root().attribute("xmlns:log").value(), c.ns);
    auto login = p.body().child("log:login");
    EXPECT_STREQ(login.child("userName").text().get(), c.user);
    // The parsed password is the rewritten one, pw&<LRVN>x7 in the alternative case, so the ERP
    // there receives a different password from the one configured.
    EXPECT_STREQ(login.child("password").text().get(), c.password);
    EXPECT_STREQ(login.child("dcName").text().get(), c.dc);
  }
}

}  // namespace
