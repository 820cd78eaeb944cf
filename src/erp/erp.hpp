#pragma once
// What a bill sync needs of the ERP: a session from the keeper, a log-in of its own at another
// address, and the two data operations. The SOAP client implements it; tests give a double.
#include <optional>
#include <string>

namespace erp {

// None on success, else the failure's text.
using Outcome = std::optional<std::string>;

// The material record of the part-master push; encoded with its keys in this order and
// "status" (always 0) between baseUnit and kaClass.
struct Parts {
  std::string materialNumber;
  std::string materialName;
  std::string materialGroup;
  std::string model;
  std::string baseUnit;
  std::string kaClass;
};

struct Login {
  std::string session_id;
  Outcome error;
};

// A keeper reply is usable when it is at least 7 bytes and does not begin with "error:".
inline bool UsableSession(const std::string& reply) { return reply.size() >= 7 && reply.compare(0, 6, "error:") != 0; }

class Erp {
 public:
  virtual ~Erp() = default;
  // One turn of the session keeper: a session id, or a text beginning with "error: ".
  virtual std::string RequestSession() = 0;
  // A log-in at this base address, beside the keeper (the part-master push's other address).
  virtual Login LoginAt(const std::string& url) = 0;
  // synMaterial, at url when not empty, else at the keeper's address.
  virtual Outcome InsertParts(const std::string& session_id, const Parts& parts, const std::string& url) = 0;
  // importBill of one bill JSON text with its ERP bill type, at the keeper's address.
  virtual Outcome InsertPartsuselaid(const std::string& session_id, const std::string& json,
                                     const std::string& bill_type) = 0;
};

}  // namespace erp
