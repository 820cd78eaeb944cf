/*
 * Checks what DecodeResponse makes of an ERP reply: the session ids of the multiRef records and
 * the JSON text of the two return elements, or an error. The input goes from hand-written XML with
 * mixed prefixes, through replies built by the fake ERP, to misplaced elements and unreadable
 * text.
 */
#include "erp/reply.hpp"

#include <gtest/gtest.h>

#include "support/fake_erp.hpp"

namespace {

using erp::DecodeResponse;

TEST(ErpReply, ReadsByLocalNamesWhateverThePrefixes) {
  auto d = DecodeResponse(R"(<S:Whatever xmlns:S="urn:x"><S:Body>
      <multiRef><sessionId>first</sessionId></multiRef>
      <x:multiRef xmlns:x="urn:y"><x:sessionId>second</x:sessionId></x:multiRef>
      <multiRef><other>no id</other></multiRef>
      <n:synMaterialResponse xmlns:n="urn:m"><synMaterialReturn>{"success":"1"}</synMaterialReturn></n:synMaterialResponse>
      <importBillResponse><importBillReturn><![CDATA[{"status":"0"}]]></importBillReturn></importBillResponse>
    </S:Body></S:Whatever>)");
  ASSERT_EQ(d.error, std::nullopt);
  const auto& b = d.response.Body;
  // A multiRef without a sessionId still makes a record, with an empty id, so the size is 3 and
  // not 2.
  ASSERT_EQ(b.Record.size(), 3u);
  EXPECT_EQ(b.Record[0].SessionId, "first");
  EXPECT_EQ(b.Record[1].SessionId, "second");
  EXPECT_EQ(b.Record[2].SessionId, "");
  EXPECT_EQ(b.SynMaterialResponse.SynMaterialReturn, R"({"success":"1"})");
  EXPECT_EQ(b.ImportBillResponse.ImportBillReturn, R"({"status":"0"})");
}

TEST(ErpReply, TheErpsOwnRepliesDecode) {
  auto login = DecodeResponse(fakeerp::LoginReply("S&1"));
  ASSERT_EQ(login.response.Body.Record.size(), 1u);
  EXPECT_EQ(login.response.Body.Record[0].SessionId, "S&1");
  EXPECT_EQ(DecodeResponse(fakeerp::BillReply(R"({"a":"<b>"})")).response.Body.ImportBillResponse.ImportBillReturn,
            R"({"a":"<b>"})");
}

// Elements elsewhere than under the root's Body are not read; what is absent reads empty.
TEST(ErpReply, AbsentOrMisplacedElementsReadEmpty) {
  // In turn: a record under Header, one a level too deep, Body as the root itself, and a return
  // element outside its response element.
  for (const char* text : {
           "<Envelope><Header><multiRef><sessionId>x</sessionId></multiRef></Header></Envelope>",
           "<Envelope><Body><wrap><multiRef><sessionId>x</sessionId></multiRef></wrap></Body></Envelope>",
           "<Body><multiRef><sessionId>x</sessionId></multiRef></Body>",
           "<Envelope><Body><importBillResponse/><synMaterialReturn>x</synMaterialReturn></Body></Envelope>",
       }) {
    auto d = DecodeResponse(text);
    // Misplaced is not unreadable: no error is set, so only the empty values tell.
    EXPECT_EQ(d.error, std::nullopt) << text;
    EXPECT_TRUE(d.response.Body.Record.empty()) << text;
    EXPECT_EQ(d.response.Body.SynMaterialResponse.SynMaterialReturn, "") << text;
    EXPECT_EQ(d.response.Body.ImportBillResponse.ImportBillReturn, "") << text;
  }
}

TEST(ErpReply, UnreadableTextIsAnErrorWithNothingRead) {
  // The spaces alone reach kMaxReplyBytes and the tags pass it; the XML is well formed, so only
  // its size can be refused.
  std::string huge = "<Envelope><Body>" + std::string(erp::kMaxReplyBytes, ' ') + "</Body></Envelope>";
  for (const std::string& text : {fakeerp::kMalformed, std::string(""), std::string("not xml"), huge}) {
    auto d = DecodeResponse(text);
    EXPECT_NE(d.error, std::nullopt) << text.substr(0, 40);
    EXPECT_TRUE(d.response.Body.Record.empty());
  }
}

}  // namespace
