/*
 * Turns two server settings into the memory budget that thumbnails are made within and the moment
 * at which waiting for room in it ends.
 */
#include "store/thumbnail_budget.hpp"

#include "setting/megabytes.hpp"

namespace store {

namespace {

constexpr std::int64_t kDefaultLimit = 512;  // megabytes
constexpr std::chrono::seconds kDefaultWait{60};

}  // namespace

std::shared_ptr<app::DecodeBudget> MakeThumbnailBudget(const setting::Server& server) {
  return std::make_shared<app::DecodeBudget>(setting::LimitBytes(server.ThumbnailMemoryLimit, kDefaultLimit));
}

app::DecodeBudget::Deadline ThumbnailDeadline(const setting::Server& server) {
  auto wait = server.WriteTimeout;
  // The steady clock keeps the deadline unmoved when the wall clock is set.
  return std::chrono::steady_clock::now() + (wait > std::chrono::seconds(0) ? wait : kDefaultWait);
}

}  // namespace store
