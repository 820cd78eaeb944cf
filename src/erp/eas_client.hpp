#pragma once
// The ERP client: the three SOAP calls and the session keeper behind the seam a bill sync uses,
// and NewClient, which builds it from the settings.
#include <memory>
#include <string>

#include "clocks/clock.hpp"
#include "erp/calls.hpp"
#include "erp/erp.hpp"
#include "erp/keeper.hpp"
#include "setting/setting.hpp"

namespace erp {

class EasClient : public Erp {
 public:
  EasClient(Peer peer, const clocks::Clock& clock);

  std::string RequestSession() override { return keeper_.RequestSession(); }
  Login LoginAt(const std::string& url) override { return EASWebServiceLogin(peer_, url); }
  Outcome InsertParts(const std::string& session_id, const Parts& parts, const std::string& url) override {
    return EASWebServicInsertParts(peer_, session_id, parts, url);
  }
  Outcome InsertPartsuselaid(const std::string& session_id, const std::string& json,
                             const std::string& bill_type) override {
    return EASWebServicInsertPartsuselaid(peer_, session_id, json, bill_type);
  }

 private:
  const Peer peer_;
  Runsessionid keeper_;  // last: its thread stops before the rest goes
};

// The log-in record for these credentials and base address (SlnName "eas", DcName "LRVN",
// Language "L2", DbType "1").
EASLoginInfo LoginRecord(const std::string& use, const std::string& pass, const std::string& url);

// The client of [server] EasName, EasPassword and EasUrl with the namespaces EasNsLogin,
// EasNsMaterial and EasNsBill, its keeper started on the clock; returns at once. The service's
// owner of the long-lived parts holds the one client of the process.
std::shared_ptr<EasClient> NewClient(const setting::Server& server, const clocks::Clock& clock);

}  // namespace erp
