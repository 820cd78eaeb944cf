#include "store/thumbnail_budget.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "setting/setting.hpp"

namespace store {

namespace {

constexpr std::uint64_t kMiB = 1048576;
constexpr std::int64_t kDefaultLimit = 512;  // megabytes
constexpr std::chrono::seconds kDefaultWait{60};

std::uint64_t LimitBytes() {
  std::int64_t mb = setting::ServerSetting.ThumbnailMemoryLimit;
  auto value = static_cast<std::uint64_t>(mb > 0 ? mb : kDefaultLimit);
  return std::min(value, std::numeric_limits<std::uint64_t>::max() / kMiB) * kMiB;
}

}  // namespace

DecodeBudget& ThumbnailBudget() {
  static DecodeBudget budget(LimitBytes());
  return budget;
}

DecodeBudget::Deadline ThumbnailDeadline() {
  auto wait = setting::ServerSetting.WriteTimeout;
  return std::chrono::steady_clock::now() + (wait > std::chrono::seconds(0) ? wait : kDefaultWait);
}

}  // namespace store
