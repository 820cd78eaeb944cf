#pragma once
// The process-wide budget of thumbnail decoding and how long a thumbnail waits for room in it.
#include "store/decode_budget.hpp"

namespace store {

// Sized by [server] ThumbnailMemoryLimit (megabytes; 512 when not positive) at its first use.
DecodeBudget& ThumbnailBudget();

// Now plus the write time-out, or plus 60 s when none is set.
DecodeBudget::Deadline ThumbnailDeadline();

}  // namespace store
