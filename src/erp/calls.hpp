#pragma once
// The three ERP operations: log-in, synMaterial and importBill.
#include <string>

#include "curl/transfer.hpp"
#include "erp/envelope.hpp"
#include "erp/erp.hpp"

namespace erp {

// The ERP log-in record, written once and only read afterwards.
struct EASLoginInfo {
  std::string UserName;
  std::string Password;
  std::string SlnName;
  std::string DcName;
  std::string Language;
  std::string DbType;
  std::string Url;  // base address; the service paths are appended as they stand
};

// What every call needs: the record, the envelopes' namespaces and the time and size bounds.
struct Peer {
  EASLoginInfo login;
  Namespaces ns;
  curl::Limits limits;
};

// The log-in at url when not empty (its envelope's "TAVO" turned into "LRVN"), else at the
// record's Url. A reply without a session id is a failed log-in.
Login EASWebServiceLogin(const Peer& peer, const std::string& url);

// One material record to synMaterial at url when not empty, else at the record's Url.
Outcome EASWebServicInsertParts(const Peer& peer, const std::string& SessionId, const Parts& parts,
                                const std::string& url);

// One bill JSON text of an ERP bill type to importBill at the record's Url.
Outcome EASWebServicInsertPartsuselaid(const Peer& peer, const std::string& SessionId, const std::string& strJson,
                                       const std::string& billType);

// The material record's JSON text: its keys in order, "status" 0 between baseUnit and kaClass.
std::string PartsJson(const Parts& parts);

}  // namespace erp
