#pragma once
// The ERP client of the process: the three SOAP calls and the session keeper behind the seam a
// bill sync uses, and InitWebS, which installs it at start-up.
#include <string>

#include "clock/clock.hpp"
#include "erp/calls.hpp"
#include "erp/erp.hpp"
#include "erp/keeper.hpp"

namespace erp {

class EasClient : public Erp {
 public:
  EasClient(Peer peer, const util::Clock& clock);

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

// Fills the log-in record, reads the namespaces from [server], starts the keeper on the system
// clock and installs the client with SetWebS; returns at once.
void InitWebS(const std::string& use, const std::string& pass, const std::string& url);

}  // namespace erp
