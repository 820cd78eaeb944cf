/*
 * Checks how setting::LimitBytes turns megabytes into bytes, with a fallback below one and a cap
 * at the top.
 */
#include "setting/megabytes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LimitBytes, FallsBackBelowOneAndSaturatesAboveTheLargestSize) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // The division rounds down, so this is the last count whose product with kMiB fits 64 bits; one
  // more has to give kMax.
  constexpr std::int64_t kLargestExact = static_cast<std::int64_t>(kMax / setting::kMiB);
  const struct {
    std::int64_t megabytes;
    std::uint64_t bytes;
  } cases[] = {
      {1, setting::kMiB},
      {512, 512 * setting::kMiB},
      {0, 64 * setting::kMiB},
      {-3, 64 * setting::kMiB},
      {kLargestExact, static_cast<std::uint64_t>(kLargestExact) * setting::kMiB},
      {kLargestExact + 1, kMax},
      {std::numeric_limits<std::int64_t>::max(), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(setting::LimitBytes(c.megabytes, 64), c.bytes) << c.megabytes;
}

}  // namespace
