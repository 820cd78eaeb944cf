/*
 * Carries out the three ERP calls. Each fills an envelope, posts it to a base address plus a
 * service path, and decodes the reply into a session id or an outcome. Log-in comes first, since
 * the material and bill envelopes carry its session id. Failures come back as text in the result.
 */
#include "erp/calls.hpp"

#include <exception>
#include <nlohmann/json.hpp>

#include "console/console.hpp"
#include "erp/outcome.hpp"
#include "erp/reply.hpp"
#include "erp/soap_post.hpp"
#include "json/writer.hpp"

namespace erp {
namespace {

constexpr const char* kLoginPath = "/ormrpc/services/EASLogin?wsdl";
constexpr const char* kMaterialPath = "/ormrpc/services/WSSynMasterDataFacade?wsdl";
constexpr const char* kBillPath = "/ormrpc/services/WSSCMWebServiceFacade?wsdl";

// The reply decoded; a decoding failure is written on standard output and what was read is kept.
Decoded DecodeNoted(const std::string& body) {
  Decoded d = DecodeResponse(body);
  if (d.error) console::WriteStdout(*d.error);
  return d;
}

}  // namespace

std::string PartsJson(const Parts& parts) {
  // The ordered type keeps the keys as inserted; the plain JSON type would sort them by name.
  nlohmann::ordered_json record;
  record["materialNumber"] = parts.materialNumber;
  record["materialName"] = parts.materialName;
  record["materialGroup"] = parts.materialGroup;
  record["model"] = parts.model;
  record["baseUnit"] = parts.baseUnit;
  record["status"] = 0;
  record["kaClass"] = parts.kaClass;
  return ::json::Write(record);
}

Login EASWebServiceLogin(const Peer& peer, const std::string& url) {
  const EASLoginInfo& r = peer.login;
  // The last three values stay empty because the log-in envelope has no place for them.
  EnvelopeValues values{r.UserName, r.Password, r.SlnName, r.DcName, r.Language, r.DbType, "", "", ""};
  // A given url changes two things: where the request goes, and whether the envelope gets the
  // alternative log-in's replacement.
  std::string envelope = ReplaceStrWebSevice(peer.ns, "login", values, !url.empty());
  auto body = SoapPost(url.empty() ? r.Url : url, kLoginPath, envelope, peer.limits);
  if (!body) return {"", body.error().message};
  Decoded d = DecodeNoted(*body);
  const auto& records = d.response.Body.Record;
  // A decoding error alone does not fail the log-in: if a record was read before it, its session
  // id is still used.
  if (records.empty()) return {"", d.error ? *d.error : "log-in reply holds no session"};
  if (records.front().SessionId.empty()) return {"", "log-in reply holds an empty session id"};
  return {records.front().SessionId, std::nullopt};
}

Outcome EASWebServicInsertParts(const Peer& peer, const std::string& SessionId, const Parts& parts,
                                const std::string& url) {
  std::string json;
  // An exception from the encoding becomes the outcome's text, and nothing has been sent at that
  // point.
  try {
    json = PartsJson(parts);
  } catch (const std::exception& fault) {
    return std::string("cannot encode the material record: ") + fault.what();
  }
  console::WriteStderr(json);
  EnvelopeValues values;
  values.SessionId = SessionId;
  values.strJson = json;
  // The alternative log-in flag keeps its default of false, so the envelope is the same whichever
  // address it goes to.
  std::string envelope = ReplaceStrWebSevice(peer.ns, "InsertParts", values);
  auto body = SoapPost(url.empty() ? peer.login.Url : url, kMaterialPath, envelope, peer.limits);
  if (!body) return body.error().message;
  Decoded d = DecodeNoted(*body);
  // The raw reply goes along with the decoded value, and the outcome is judged even after a
  // decoding error.
  return MaterialOutcome(d.response.Body.SynMaterialResponse.SynMaterialReturn, *body);
}

Outcome EASWebServicInsertPartsuselaid(const Peer& peer, const std::string& SessionId, const std::string& strJson,
                                       const std::string& billType) {
  EnvelopeValues values;
  values.SessionId = SessionId;
  values.strJson = strJson;
  values.billType = billType;
  std::string envelope = ReplaceStrWebSevice(peer.ns, "InsertPartsuselaidStr", values);
  // Bills have no other address, unlike log-ins and material records.
  auto body = SoapPost(peer.login.Url, kBillPath, envelope, peer.limits);
  if (!body) return body.error().message;
  Decoded d = DecodeNoted(*body);
  return BillOutcome(d.response.Body.ImportBillResponse.ImportBillReturn, *body);
}

}  // namespace erp
