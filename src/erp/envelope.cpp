#include "erp/envelope.hpp"

#include <span>
#include <string_view>

#include "text/xml_escape.hpp"

namespace erp {
namespace {

constexpr std::string_view kEncoding = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr std::string_view kRootOpen =
    R"(<soapenv:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:)";

// One parameter of a call: its element, its XML type (a string one names the SOAP encoding's
// namespace too) and its value, a field of the values or, without one, a text of its own.
struct Param {
  std::string_view name, type;
  std::string EnvelopeValues::*value;
  std::string_view fixed = {};
};

// A call: its namespace prefix and URI, whether its header carries the session, its operation
// and its parameters.
struct Call {
  std::string_view prefix;
  std::string Namespaces::*ns;
  bool session;
  std::string_view operation;
  std::span<const Param> params;
};

constexpr Param kLoginParams[] = {
    {"userName", "xsd:string", &EnvelopeValues::userName}, {"password", "xsd:string", &EnvelopeValues::password},
    {"slnName", "xsd:string", &EnvelopeValues::slnName},   {"dcName", "xsd:string", &EnvelopeValues::dcName},
    {"language", "xsd:string", &EnvelopeValues::language}, {"dbType", "xsd:int", &EnvelopeValues::dbType},
};
constexpr Param kMaterialParams[] = {{"request", "soapenc:string", &EnvelopeValues::strJson}};
constexpr Param kBillParams[] = {
    {"billType", "soapenc:string", &EnvelopeValues::billType},
    {"billDataJSON", "soapenc:string", &EnvelopeValues::strJson},
    {"billStatus", "xsd:int", nullptr, "2"},
};

constexpr Call kLogin{"log", &Namespaces::login, false, "login", kLoginParams};
constexpr Call kInsertParts{"web", &Namespaces::material, true, "synMaterial", kMaterialParams};
constexpr Call kInsertPartsuselaid{"app", &Namespaces::bill, true, "importBill", kBillParams};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

void AppendHeader(std::string& out, const Call& call, const Namespaces& ns, const EnvelopeValues& v) {
  if (!call.session) {
    out.append("   <soapenv:Header/>\n");
    return;
  }
  out.append("   <soapenv:Header>\n      <ns1:SessionId xmlns:ns1=\"").append(text::XmlAttribute(ns.login));
  out.append("\">").append(text::XmlText(v.SessionId)).append("\n        </ns1:SessionId>\n   </soapenv:Header>\n");
}

void AppendParam(std::string& out, const Param& p, const EnvelopeValues& v) {
  out.append("         <").append(p.name).append(" xsi:type=\"").append(p.type).append("\"");
  if (p.type != "xsd:int") out.append(" xmlns:soapenc=\"").append(kEncoding).append("\"");
  out.append(">").append(p.value ? text::XmlText(v.*p.value) : std::string(p.fixed));
  out.append("</").append(p.name).append(">\n");
}

// The call's envelope, each value written once, escaped. With the alternative log-in, every "TAVO"
// of the written envelope, values included, becomes "LRVN".
std::string Envelope(const Call& call, const Namespaces& ns, const EnvelopeValues& v, bool alternative_login) {
  std::string out(kRootOpen);
  out.append(call.prefix).append("=\"").append(text::XmlAttribute(ns.*call.ns)).append("\">\n");
  AppendHeader(out, call, ns, v);
  out.append("   <soapenv:Body>\n      <").append(call.prefix).append(":").append(call.operation);
  out.append(" soapenv:encodingStyle=\"").append(kEncoding).append("\">\n");
  for (const Param& p : call.params) AppendParam(out, p, v);
  out.append("      </").append(call.prefix).append(":").append(call.operation).append(">\n");
  out.append("   </soapenv:Body>\n</soapenv:Envelope>\n");
  if (alternative_login) ReplaceAll(out, "TAVO", "LRVN");
  return out;
}

}  // namespace

std::string ReplaceStrWebSevice(const Namespaces& ns, const std::string& typeIn, const EnvelopeValues& values,
                                bool alternative_login) {
  if (typeIn == "login") return Envelope(kLogin, ns, values, alternative_login);
  if (typeIn == "InsertParts") return Envelope(kInsertParts, ns, values, alternative_login);
  if (typeIn == "InsertPartsuselaidStr") return Envelope(kInsertPartsuselaid, ns, values, alternative_login);
  return "";
}

}  // namespace erp
