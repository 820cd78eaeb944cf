/*
 * Checks how a mode number chooses which listeners run, what is logged and when the caller learns
 * that no listener is left. The listeners are small lambdas that return a status, empty for a
 * normal end or holding an error for a failure, so no socket is opened. Mode 1 runs the TLS
 * listener, mode 2 runs both with TLS in a separate task, and the other modes tested run the plain
 * one. Because that task can go on after ServeByMode returns, the tests of mode 2 keep what it
 * touches in shared pointers and wait for it with a limit.
 */
#include "service/serve.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace {

TEST(ServeByMode, StartLines) {
  EXPECT_EQ(service::StartLine(1, ":80", ":443"), "[info] start https server listening port :443");
  EXPECT_EQ(service::StartLine(2, ":80", ":443"),
            "[info] start https & http  server listening port https :443, http :80");
  // 3 and -1 stand for numbers without a meaning of their own: they fall back to plain HTTP, as 0
  // does.
  for (std::int64_t mode : {0, 3, -1}) {
    EXPECT_EQ(service::StartLine(mode, ":80", ":443"), "[info] start http server listening port :80");
  }
}

// Serves by a mode with listeners that only note that they ran.
struct Recorder {
  // The TLS lambda holds its own pointer to the promise, so setting it does not depend on the
  // Recorder. The promise must be declared before the future, which is taken from it during
  // initialisation. It can be set once, so a Recorder serves TLS a single time.
  std::shared_ptr<std::promise<void>> tls_ran = std::make_shared<std::promise<void>>();
  std::future<void> tls_done = tls_ran->get_future();
  bool http_ran = false;
  bool none_left = false;
  // Empty by default, which is a listener that ended without failing; a test fills it before
  // calling serve.
  e::Status http_error;
  std::string serve(std::int64_t mode) {
    service::Listener http{":8080", [this](std::stop_token) {
                             http_ran = true;
                             return http_error;
                           }};
    service::Listener tls{":8443", [ran = tls_ran](std::stop_token) {
                            ran->set_value();
                            return e::Status{};
                          }};
    ::testing::internal::CaptureStderr();
    service::ServeByMode(mode, http, tls, [this] { none_left = true; });
    return ::testing::internal::GetCapturedStderr();
  }
};

// The date and time that open each log line, as a pattern, with the blank that follows them.
constexpr const char* kDate = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

TEST(ServeByMode, PlainHttpByDefault) {
  Recorder r;
  r.http_error = e::Error{"listen tcp :8080: bind: Address already in use"};
  auto err = r.serve(0);
  EXPECT_TRUE(r.http_ran);
  EXPECT_TRUE(r.none_left);
  // A wait of zero seconds only looks at the state: timeout means the TLS listener has not run.
  EXPECT_EQ(r.tls_done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_THAT(
      err, ::testing::MatchesRegex(std::string(kDate) + "\\[info\\] start http server listening port :8080\n" + kDate +
                                   "\\[error\\] http server listening port :8080: listen tcp :8080: bind: "
                                   "Address already in use\n"));
}

TEST(ServeByMode, HttpsOnly) {
  Recorder r;
  auto err = r.serve(1);
  EXPECT_FALSE(r.http_ran);
  // The listener ended without an error, so the callback for a service with no listener left is
  // not called.
  EXPECT_FALSE(r.none_left);
  EXPECT_EQ(r.tls_done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_THAT(err,
              ::testing::MatchesRegex(std::string(kDate) + "\\[info\\] start https server listening port :8443\n"));
}

TEST(ServeByMode, TheProcessEndsOnlyWhenEveryListenerFailed) {
  struct Case {
    // What each listener returns, and whether the callback is expected: one failure out of two, on
    // either side, must not trigger it.
    bool http_fails, tls_fails, none_left;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    struct State {
      std::atomic<int> served{0};
      std::atomic<bool> none_left{false};
    };
    auto state = std::make_shared<State>();  // the TLS task may outlive this iteration
    auto listener = [state](const char* address, bool fails) {
      return service::Listener{address, [state, fails](std::stop_token) {
                                 ++state->served;
                                 return fails ? e::Status(e::Error{"cannot listen"}) : e::Status{};
                               }};
    };
    ::testing::internal::CaptureStderr();
    service::ServeByMode(2, listener(":8080", c.http_fails), listener(":8443", c.tls_fails),
                         [state] { state->none_left = true; });
    // Polls for up to 30 seconds (3000 times 10 ms) until both listeners have run and, where it is
    // expected, the callback has come.
    for (int i = 0; i < 3000 && (state->served < 2 || (c.none_left && !state->none_left)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // In the cases that expect no callback the loop stops as soon as both have run; this pause
    // gives a wrong, late callback time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(state->none_left, c.none_left) << c.http_fails << c.tls_fails;
  }
}

TEST(ServeByMode, BothWithTlsInATaskOfItsOwn) {
  // The TLS listener waits for the plain one, which only runs when TLS does not hold the caller.
  auto http_started = std::make_shared<std::promise<void>>();
  // Carries the verdict out of the TLS task: true if the plain listener started while TLS was
  // waiting.
  auto tls_saw_http = std::make_shared<std::promise<bool>>();
  auto result = tls_saw_http->get_future();
  service::Listener http{":8080", [http_started](std::stop_token) {
                           http_started->set_value();
                           return e::Status{};
                         }};
  service::Listener tls{
      ":8443", [started = http_started->get_future().share(), tls_saw_http](std::stop_token) {
        // If TLS ran first on the caller's thread, the plain listener could not start, and this
        // wait would end after 30 seconds with false.
        tls_saw_http->set_value(started.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
        return e::Status{};
      }};
  ::testing::internal::CaptureStderr();
  service::ServeByMode(2, http, tls);
  ::testing::internal::GetCapturedStderr();
  // Longer than the 30 seconds inside the TLS listener, so a wrong order arrives as false and not
  // as a missing result.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(result.get());
}

// Listeners that serve until their stop is requested: in every mode ServeByMode returns once
// the caller's stop comes, every listener having ended, none of them failed.
TEST(ServeByMode, TheStopRequestEndsEveryListener) {
  for (std::int64_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    auto served = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::atomic<int>>(0);
    auto until_stopped = [served, ended](std::stop_token stop) {
      ++*served;
      std::mutex mu;
      std::condition_variable_any stopped;
      std::unique_lock lock(mu);
      // The predicate is never true, so the wait ends by the stop request alone; spurious wake-ups
      // go back to waiting.
      stopped.wait(lock, stop, [] { return false; });
      ++*ended;
      return e::Status{};
    };
    const int listeners = mode == 2 ? 2 : 1;
    std::stop_source stop;
    std::jthread asker([&] {
      // The stop is held back until the expected listeners are running, since one that had not
      // started could not be seen to end. After 3000 rounds of 1 ms it is requested anyway, so a
      // listener that never starts fails the counts below and does not hang the test.
      for (int i = 0; i < 3000 && *served < listeners; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stop.request_stop();
    });
    bool none_left = false;
    ::testing::internal::CaptureStderr();
    service::ServeByMode(
        mode, {":8080", until_stopped}, {":8443", until_stopped}, [&] { none_left = true; }, stop.get_token());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(*served, listeners);
    // Read straight after the return, without polling: in mode 2 ServeByMode must have waited for
    // the TLS task too.
    EXPECT_EQ(*ended, listeners);
    EXPECT_FALSE(none_left);
  }
}

}  // namespace
