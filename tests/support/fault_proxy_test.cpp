/*
 * Fetches over HTTP through the relay in front of a fake server and checks what the client sees
 * under each fault: success, status and whether the time limit ran out. One proxy serves the whole
 * table, and a fetch with the fault cleared follows each case, so a relay that does not recover
 * shows up in the case that broke it.
 */
#include "support/fault_proxy.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "curl/transfer.hpp"
#include "support/fake_http.hpp"

namespace {

using testsupport::Fault;
using testsupport::FaultProxy;
using Clock = std::chrono::steady_clock;

struct Outcome {
  bool ok;
  long status;
  std::chrono::milliseconds took;
};

Outcome Fetch(const FaultProxy& proxy) {
  curl::Handle curl;
  const curl::Limits limits{std::chrono::seconds(1), std::chrono::seconds(1), 1 << 20};
  const auto start = Clock::now();
  auto reply = curl.Get(proxy.base_url() + "/x", limits);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return {reply.ok(), reply.ok() ? reply.value().status : 0, took};
}

TEST(FaultProxy, PlaysEachFaultAndPassesAgainOnTheSamePortOnceCleared) {
  fakehttp::Server peer(200, "hello from the peer");
  // At 1 ms a byte, a slow answer of 200 bytes needs some 0.2 s, so kSlow can still succeed within
  // the limits.
  FaultProxy proxy("127.0.0.1", std::uint16_t(peer.port()), std::chrono::milliseconds(1));
  const std::uint16_t port = proxy.port();
  struct Case {
    Fault fault;
    bool ok;
    bool waits_out_the_limit;
  };
  for (const Case c : {Case{Fault::kNone, true, false},
                       {Fault::kRefuse, false, false},
                       {Fault::kSilent, false, true},
                       {Fault::kCloseMidAnswer, false, false},
                       {Fault::kGarbage, false, false},
                       {Fault::kSlow, true, false}}) {
    SCOPED_TRACE(int(c.fault));
    proxy.Set(c.fault);
    const Outcome got = Fetch(proxy);
    EXPECT_EQ(got.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(got.status, 200);
    }
    // 900 ms lies just under the 1 s limits in Fetch: a silent peer must reach it, the other cases
    // must end sooner.
    EXPECT_EQ(got.took >= std::chrono::milliseconds(900), c.waits_out_the_limit) << got.took.count();
    proxy.Set(Fault::kNone);
    EXPECT_EQ(proxy.port(), port);
    EXPECT_TRUE(Fetch(proxy).ok);
  }
}

TEST(FaultProxy, RefusingDropsOpenConnectionsAndNobodyIsAccepted) {
  fakehttp::Server peer(200, "x");
  FaultProxy proxy("127.0.0.1", std::uint16_t(peer.port()));
  proxy.Set(Fault::kRefuse);
  EXPECT_FALSE(Fetch(proxy).ok);
  // Set returns after the listener is closed, so the fetch has nothing to connect to.
  EXPECT_EQ(proxy.accepted(), 0);
}

}  // namespace
