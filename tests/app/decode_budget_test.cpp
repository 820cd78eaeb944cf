// The decoding budget: holds, waits in order of arrival, deadlines.
#include "app/decode_budget.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace {

using app::DecodeBudget;
using namespace std::chrono_literals;

DecodeBudget::Deadline In(std::chrono::milliseconds ms) { return std::chrono::steady_clock::now() + ms; }

void WaitForWaiters(const DecodeBudget& budget, std::size_t n) {
  for (int i = 0; i < 500 && budget.waiting() != n; ++i) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(budget.waiting(), n);
}

TEST(DecodeBudget, HoldsUntilTheHoldGoesAndRefusesWhatPassesTheLimitAlone) {
  DecodeBudget budget(100);
  {
    auto all = budget.Take(100, In(0ms));
    ASSERT_TRUE(all);
    EXPECT_EQ(budget.held(), 100u);
    auto moved = std::move(*all);
    all.reset();
    EXPECT_EQ(budget.held(), 100u);
  }
  EXPECT_EQ(budget.held(), 0u);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(budget.Take(101, In(10s)));  // at once, not after the deadline
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_EQ(budget.waiting(), 0u);
}

TEST(DecodeBudget, WaitsForRoomAndGivesUpAtTheDeadline) {
  DecodeBudget budget(100);
  auto first = budget.Take(60, In(0ms));
  ASSERT_TRUE(first);
  EXPECT_FALSE(budget.Take(41, In(50ms)));
  EXPECT_EQ(budget.held(), 60u);
  EXPECT_EQ(budget.waiting(), 0u);
  EXPECT_TRUE(budget.Take(40, In(0ms)));  // what fits beside needs no wait

  auto second = std::async(std::launch::async, [&] { return budget.Take(60, In(10s)).has_value(); });
  WaitForWaiters(budget, 1);
  EXPECT_EQ(budget.held(), 60u);
  first.reset();
  EXPECT_TRUE(second.get());
  EXPECT_EQ(budget.held(), 0u);
}

// A large taker is not passed by smaller ones that arrive after it.
TEST(DecodeBudget, ServesInOrderOfArrival) {
  DecodeBudget budget(100);
  auto first = budget.Take(50, In(0ms));
  ASSERT_TRUE(first);
  std::promise<void> large_in;
  auto large = std::async(std::launch::async, [&] {
    auto hold = budget.Take(100, In(10s));
    large_in.set_value();
    return hold.has_value();
  });
  WaitForWaiters(budget, 1);
  auto small = std::async(std::launch::async, [&] { return budget.Take(10, In(10s)).has_value(); });
  WaitForWaiters(budget, 2);
  EXPECT_EQ(budget.held(), 50u);  // the small one waits behind the large one, though it would fit
  first.reset();
  large_in.get_future().wait();
  EXPECT_TRUE(large.get());
  EXPECT_TRUE(small.get());
  EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
