/*
 * Checks that app::Bind stores its own copy of the services in the handler, while the references
 * inside that copy still lead to the caller's server and clock.
 */
#include "app/services.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Bind, TheHandlerKeepsItsOwnCopyOfTheServices) {
  setting::Server server;
  setting::App app;
  setting::SerialOptions comm;
  clocks::FakeClock clock(clocks::Clock::TimePoint{std::chrono::hours(5)});
  std::optional<app::Services> made(app::Services{
      .statements = nullptr, .server = server, .app = app, .comm = comm, .program_dir = "/opt/prog/", .clock = clock});
  // Static, because the lambda captures nothing and can still write to them.
  static const app::Services* seen = nullptr;
  static std::string dir;
  auto handler = app::Bind(*made, [](http::Context&, const app::Services& s) {
    seen = &s;
    dir = s.program_dir;
  });
  const app::Services* original = &*made;
  // Ends the source's life before the handler runs.
  made.reset();

  http::Context c;
  handler(c);
  EXPECT_NE(seen, original);
  EXPECT_EQ(dir, "/opt/prog/");
  EXPECT_EQ(&seen->clock, &clock);
  EXPECT_EQ(&seen->server, &server);
}

}  // namespace
