#pragma once
// The budget of thumbnail decoding that the picture uploads share, and how long a thumbnail waits
// for room in it.
#include <memory>

#include "app/decode_budget.hpp"
#include "setting/setting.hpp"

namespace store {

// Sized by [server] ThumbnailMemoryLimit (megabytes; 512 when not positive).
std::shared_ptr<app::DecodeBudget> MakeThumbnailBudget(const setting::Server& server);

// Now plus the write time-out, or plus 60 s when none is set.
app::DecodeBudget::Deadline ThumbnailDeadline(const setting::Server& server);

}  // namespace store
