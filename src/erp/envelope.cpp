#include "erp/envelope.hpp"

#include <array>
#include <string_view>

#include "text/xml_escape.hpp"

namespace erp {
namespace {

// Markers in the templates: values ("name?") and namespaces ("{name}").
constexpr std::string_view kLoginStr =
    R"(<soapenv:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:log="{login}">
   <soapenv:Header/>
   <soapenv:Body>
      <log:login soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
         <userName xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">userName?</userName>
         <password xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">password?</password>
         <slnName xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">slnName?</slnName>
         <dcName xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">dcName?</dcName>
         <language xsi:type="xsd:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">language?</language>
         <dbType xsi:type="xsd:int">dbType?</dbType>
      </log:login>
   </soapenv:Body>
</soapenv:Envelope>
)";

constexpr std::string_view kInsertPartsStr =
    R"(<soapenv:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:web="{material}">
   <soapenv:Header>
      <ns1:SessionId xmlns:ns1="{login}">SessionId?
        </ns1:SessionId>
   </soapenv:Header>
   <soapenv:Body>
      <web:synMaterial soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
         <request xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">strJson?</request>
      </web:synMaterial>
   </soapenv:Body>
</soapenv:Envelope>
)";

constexpr std::string_view kInsertPartsuselaidStr =
    R"(<soapenv:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:app="{bill}">
   <soapenv:Header>
      <ns1:SessionId xmlns:ns1="{login}">SessionId?
        </ns1:SessionId>
   </soapenv:Header>
   <soapenv:Body>
      <app:importBill soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
         <billType xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">billType?</billType>
         <billDataJSON xsi:type="soapenc:string" xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">strJson?</billDataJSON>
         <billStatus xsi:type="xsd:int">2</billStatus>
      </app:importBill>
   </soapenv:Body>
</soapenv:Envelope>
)";

struct Marker {
  std::string_view text;
  const std::string* value;
  bool is_namespace;
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// One pass over the template, so that a value that holds a marker is never filled again.
std::string Fill(std::string_view tpl, const Namespaces& ns, const EnvelopeValues& v) {
  const std::array<Marker, 12> markers{{
      {"{login}", &ns.login, true},
      {"{material}", &ns.material, true},
      {"{bill}", &ns.bill, true},
      {"userName?", &v.userName, false},
      {"password?", &v.password, false},
      {"slnName?", &v.slnName, false},
      {"dcName?", &v.dcName, false},
      {"language?", &v.language, false},
      {"dbType?", &v.dbType, false},
      {"SessionId?", &v.SessionId, false},
      {"strJson?", &v.strJson, false},
      {"billType?", &v.billType, false},
  }};
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = 0; at < tpl.size(); ++at) {
    for (const auto& m : markers) {
      if (tpl.compare(at, m.text.size(), m.text) != 0) continue;
      out += tpl.substr(done, at - done);
      out += m.is_namespace ? text::XmlAttribute(*m.value) : text::XmlText(*m.value);
      at += m.text.size() - 1;
      done = at + 1;
      break;
    }
  }
  out += tpl.substr(done);
  return out;
}

// With the alternative log-in, every "TAVO" of the filled envelope, values included, becomes "LRVN".
std::string Filled(std::string_view tpl, const Namespaces& ns, const EnvelopeValues& v, bool alternative_login) {
  std::string out = Fill(tpl, ns, v);
  if (alternative_login) ReplaceAll(out, "TAVO", "LRVN");
  return out;
}

}  // namespace

std::string ReplaceStrWebSevice(const Namespaces& ns, const std::string& typeIn, const EnvelopeValues& values,
                                bool alternative_login) {
  if (typeIn == "login") return Filled(kLoginStr, ns, values, alternative_login);
  if (typeIn == "InsertParts") return Filled(kInsertPartsStr, ns, values, alternative_login);
  if (typeIn == "InsertPartsuselaidStr") return Filled(kInsertPartsuselaidStr, ns, values, alternative_login);
  return "";
}

}  // namespace erp
