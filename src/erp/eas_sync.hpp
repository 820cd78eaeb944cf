#pragma once
// POST /authdata/EasSync: one bill sync run for the request and waited for.
#include <memory>

#include "erp/erp.hpp"
#include "http/context.hpp"

namespace api {

// Body {"typeIn": kind, "billCode": code}; answers "成功", or "fail" with the sync's error text.
// The sync runs with the process's engine, [server] EasUrlTem and the client lent by the one
// erp::EasSyncLoan alive (none: every call to the ERP fails, so the sync fails with "eas登录失败").
void EasSync(http::Context& c);

}  // namespace api

namespace erp {

// Lends EasSync its ERP client for as long as the loan lives. The route table is not handed its
// handlers' dependencies yet, so the handler cannot be given the client where it is registered:
// the service's owner of the long-lived parts holds the one loan of the process (a test holds
// its own). One loan at a time; a later one takes over and the earlier one's end then withdraws
// nothing.
class EasSyncLoan {
 public:
  explicit EasSyncLoan(std::shared_ptr<Erp> client);
  // Withdraws the client: EasSync requests from then on sync without one (a sync already running
  // keeps it to its end).
  ~EasSyncLoan();
  EasSyncLoan(const EasSyncLoan&) = delete;
  EasSyncLoan& operator=(const EasSyncLoan&) = delete;
};

}  // namespace erp
