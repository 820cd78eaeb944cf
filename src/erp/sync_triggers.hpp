#pragma once
// The bill syncs that the write handlers start after a committed write.
namespace erp {

// Registers, once at start-up: the part-master push after a partsCharge write whose statue reads
// as the integer 1; the push of each batchPartsSH node of the statement-tree executor; and
// BillType for every executor request. Each runs as an after-commit task, its outcome dropped.
void RegisterSyncTriggers();

}  // namespace erp
