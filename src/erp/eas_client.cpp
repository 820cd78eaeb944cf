/*
 * Builds the ERP client from the settings and gives its session keeper the log-in call to use.
 */
#include "erp/eas_client.hpp"

#include <memory>

#include "erp/soap_post.hpp"

namespace erp {

// The keeper is built from peer_, so peer_ must be declared first. The callback captures this, and
// its empty url means the record's own address.
EasClient::EasClient(Peer peer, const clocks::Clock& clock)
    : peer_(std::move(peer)), keeper_(peer_.login, clock, [this](const EASLoginInfo& record) {
        return EASWebServiceLogin(Peer{record, peer_.ns, peer_.limits}, "");
      }) {}

EASLoginInfo LoginRecord(const std::string& use, const std::string& pass, const std::string& url) {
  return {use, pass, "eas", "LRVN", "L2", "1", url};
}

std::shared_ptr<EasClient> NewClient(const setting::Server& server, const clocks::Clock& clock) {
  Peer peer{LoginRecord(server.EasName, server.EasPassword, server.EasUrl),
            {server.EasNsLogin, server.EasNsMaterial, server.EasNsBill},
            DefaultLimits()};
  return std::make_shared<EasClient>(std::move(peer), clock);
}

}  // namespace erp
