/*
 * Checks the message queue's blocking and closing with real threads. Push waits while the queue is
 * at its capacity, PushNow goes past it, and Pop takes batches in order. After Close, pushes are
 * refused and Pop hands out what is left, then nothing.
 */
#include "chat/msg_chan.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using chat::Batch;
using chat::MsgChan;

Batch BatchOf(const std::string& msg) { return Batch{{{"msg", db_driver::Cell(msg)}}}; }
std::string MsgOf(const Batch& b) { return std::get<std::string>(b.at(0).at("msg")); }

TEST(WXworkMsgChan, AFullQueueHoldsTheProducerUntilTheSenderTakesOne) {
  MsgChan queue(1);
  ASSERT_TRUE(queue.Push(BatchOf("a")));
  ASSERT_TRUE(queue.PushNow(BatchOf("b")));  // past the capacity, without waiting
  EXPECT_EQ(queue.size(), 2u);

  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    queue.Push(BatchOf("c"));
    pushed = true;
  });
  // Gives the producer time to reach its wait. A Push that did not block would have set the flag
  // by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pushed);
  EXPECT_EQ(MsgOf(*queue.Pop()), "a");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Two batches were queued with a capacity of 1. One Pop leaves one, which is still full, so the
  // producer gets in only after the second.
  EXPECT_FALSE(pushed);  // still at the capacity
  EXPECT_EQ(MsgOf(*queue.Pop()), "b");
  producer.join();
  EXPECT_EQ(MsgOf(*queue.Pop()), "c");
}

TEST(WXworkMsgChan, CloseWakesEveryWaiterAndLeavesTheRestToDrain) {
  MsgChan queue(1);
  // Starts with a value, so the empty result checked below can only have come from Pop.
  std::optional<Batch> taken = BatchOf("x");
  std::thread consumer([&] { taken = queue.Pop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Close();
  consumer.join();
  EXPECT_FALSE(taken);

  MsgChan full(1);
  ASSERT_TRUE(full.Push(BatchOf("a")));
  bool refused = true;
  std::thread producer([&] { refused = !full.Push(BatchOf("b")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  full.Close();
  producer.join();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(full.PushNow(BatchOf("c")));
  EXPECT_EQ(MsgOf(*full.Pop()), "a");
  EXPECT_FALSE(full.Pop());
}

}  // namespace
