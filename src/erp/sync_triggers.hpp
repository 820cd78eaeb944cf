#pragma once
// The bill syncs that the write handlers start after a committed write.
#include "db/post_commit.hpp"
#include "erp/bill_sync.hpp"

namespace erp {

// Registers on the seam, for as long as it lives: the part-master push after a partsCharge write
// whose statue reads as the integer 1; the push of each batchPartsSH node of the statement-tree
// executor; and BillType for every executor request. Each runs as an after-commit task with the
// deps given here, its outcome dropped. One of these at a time on a seam (the service's owner
// of the long-lived parts holds it), a second replacing the first's registrations; the seam
// must outlive it.
class SyncTriggers {
 public:
  SyncTriggers(db::PostCommit& seam, SyncDeps deps);
  // Removes the registrations; tasks already queued run on with what they hold.
  ~SyncTriggers();
  SyncTriggers(const SyncTriggers&) = delete;
  SyncTriggers& operator=(const SyncTriggers&) = delete;

 private:
  db::PostCommit& seam_;
};

}  // namespace erp
