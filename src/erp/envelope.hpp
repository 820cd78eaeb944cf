#pragma once
// The three SOAP envelopes of the ERP calls, filled from their values.
#include <string>

namespace erp {

// The XML namespace URIs of the ERP's log-in, material and bill services ([server] EasNsLogin,
// EasNsMaterial, EasNsBill).
struct Namespaces {
  std::string login;
  std::string material;
  std::string bill;
};

// The values the envelopes take: the first six fill the log-in, SessionId and strJson the
// material envelope, and billType as well the bill envelope.
struct EnvelopeValues {
  std::string userName;
  std::string password;
  std::string slnName;
  std::string dcName;
  std::string language;
  std::string dbType;
  std::string SessionId;
  std::string strJson;
  std::string billType;
};

// The envelope that typeIn names ("login", "InsertParts", "InsertPartsuselaidStr"), each value
// escaped as XML character data; any other name gives "". With alternative_login, every "TAVO"
// in the filled envelope (markup, namespaces and values, once escaped) becomes "LRVN".
std::string ReplaceStrWebSevice(const Namespaces& ns, const std::string& typeIn, const EnvelopeValues& values,
                                bool alternative_login = false);

}  // namespace erp
