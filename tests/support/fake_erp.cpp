/*
 * Answers SOAP calls with ready-made XML envelopes. The HTTP server underneath passes each request
 * to Reply on its own thread, while the test steers the outcome through Answer, Hang and Restore;
 * mu_ guards the state both sides use. Reply looks at hanging first, then at a set answer, then
 * picks a success by the request's target.
 */
#include "support/fake_erp.hpp"

#include <chrono>

namespace fakeerp {
namespace {

// Works character by character, so the ampersands it writes are not escaped again. Quotes stay as
// they are, which element text allows.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

std::string Envelope(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
 <soapenv:Body>
)" + body +
         R"(
 </soapenv:Body>
</soapenv:Envelope>)";
}

}  // namespace

std::string LoginReply(const std::string& session_id) {
  return Envelope(
      R"(  <ns1:loginResponse soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns1="urn:login">
   <loginReturn href="#id0"/>
  </ns1:loginResponse>
  <multiRef id="id0" soapenc:root="0" xsi:type="ns2:WSContext" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns2="urn:client">
   <dcName xsi:type="xsd:string">LRVN</dcName>
   <sessionId xsi:type="xsd:string">)" +
      Escaped(session_id) + R"(</sessionId>
  </multiRef>)");
}

std::string LoginReplyWithoutSession() {
  return Envelope(R"(  <ns1:loginResponse xmlns:ns1="urn:login"><loginReturn xsi:nil="true"/></ns1:loginResponse>)");
}

std::string MaterialReply(const std::string& ret) {
  return Envelope(R"(  <ns1:synMaterialResponse xmlns:ns1="urn:material"><synMaterialReturn xsi:type="xsd:string">)" +
                  Escaped(ret) + "</synMaterialReturn></ns1:synMaterialResponse>");
}

std::string BillReply(const std::string& ret) {
  return Envelope(R"(  <ns1:importBillResponse xmlns:ns1="urn:bill"><importBillReturn xsi:type="xsd:string">)" +
                  Escaped(ret) + "</importBillReturn></ns1:importBillResponse>");
}

std::string SoapFault(const std::string& text) {
  return Envelope("  <soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>" + Escaped(text) +
                  "</faultstring></soapenv:Fault>");
}

// http_ is the last member, so the lock and flags that Reply uses exist before the server's thread
// can call it.
Server::Server() : http_([this](const fakehttp::Request& r) { return Reply(r); }) {}

// Wakes a Reply held by Hang; otherwise the join in http_'s destructor could wait up to 20 s.
Server::~Server() {
  {
    std::lock_guard lock(mu_);
    closing_ = true;
  }
  released_.notify_all();
}

void Server::Answer(int status, std::string body) {
  std::lock_guard lock(mu_);
  canned_ = fakehttp::Reply{status, std::move(body)};
}

// Takes precedence over a reply set with Answer, and lasts until Restore.
void Server::Hang() {
  std::lock_guard lock(mu_);
  hang_ = true;
}

void Server::Restore() {
  {
    std::lock_guard lock(mu_);
    canned_.reset();
    hang_ = false;
  }
  released_.notify_all();
}

fakehttp::Reply Server::Reply(const fakehttp::Request& request) {
  std::unique_lock lock(mu_);
  if (hang_) {
    // The wait gives up mu_, so Restore and the destructor can get in. However it ends, the held
    // request gets an empty 200.
    released_.wait_for(lock, std::chrono::seconds(20), [this] { return closing_ || !hang_; });
    return {200, ""};
  }
  if (canned_) return *canned_;
  if (request.target.find("EASLogin") != std::string::npos) return {200, LoginReply(kSessionId)};
  if (request.target.find("WSSynMasterDataFacade") != std::string::npos)
    return {200, MaterialReply(R"({"success":"1","message":""})")};
  // Any other target is treated as a bill import.
  return {200, BillReply(R"({"status":"0","billErrors":[]})")};
}

}  // namespace fakeerp
