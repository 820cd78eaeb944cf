// RunMode, the debug-mode route lines and the no-auth warning.
#include "routers/run_mode.hpp"

#include <gtest/gtest.h>

#include <string>

#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/services.hpp"

namespace {

// An empty text means debug, so a configuration without a mode works. Otherwise the match is
// exact: a capital, a leading blank or an extra letter is refused, and the error quotes the text
// as given.
TEST(RunMode, ReadsTheThreeModes) {
  struct Expect {
    std::string text;
    routers::RunMode mode;
  };
  for (const auto& e : std::vector<Expect>{{"", routers::RunMode::kDebug},
                                           {"debug", routers::RunMode::kDebug},
                                           {"release", routers::RunMode::kRelease},
                                           {"test", routers::RunMode::kTest}}) {
    auto mode = routers::ParseRunMode(e.text);
    ASSERT_TRUE(mode) << e.text;
    EXPECT_EQ(*mode, e.mode) << e.text;
  }
  for (const std::string text : {"Debug", "prod", " release", "tests"}) {
    auto mode = routers::ParseRunMode(text);
    ASSERT_FALSE(mode) << text;
    EXPECT_NE(mode.error().message.find("\"" + text + "\""), std::string::npos) << mode.error().message;
  }
}

// Settings that differ just in mode and NoAuth; the file paths point to the test's temporary
// directory.
setting::Loaded Configure(const std::string& mode, std::int64_t no_auth) {
  setting::Loaded settings;
  settings.server.RunMode = mode;
  settings.server.NoAuth = no_auth;
  settings.comm.PortName = "";
  settings.current_path = ::testing::TempDir();
  return settings;
}

TEST(InitRouter, AnUnknownModeIsAnErrorNamingIt) {
  const auto settings = Configure("production", 0);
  // Both streams are captured before the call, as an unknown mode must be refused before any route
  // line or warning is printed.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto router = routers::InitRouter(testsvc::Services(settings));
  EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(router);
  EXPECT_EQ(router.error().message, "unknown RunMode \"production\" (use debug, release or test)");
}

TEST(InitRouter, DebugModePrintsEveryRouteTheOthersNothing) {
  const auto debug_settings = Configure("", 0);
  testing::internal::CaptureStdout();
  // value() throws if the router could not be built, so a failed start is not mistaken for missing
  // output.
  routers::InitRouter(testsvc::Services(debug_settings)).value();
  std::string debug = testing::internal::GetCapturedStdout();
  EXPECT_NE(debug.find("GET    /swagger/*any"), std::string::npos) << debug;
  EXPECT_NE(debug.find("HEAD   /uploads/*filepath"), std::string::npos) << debug;
  // The blank after the slash makes this match the root route alone; without it, longer paths
  // would match too.
  EXPECT_NE(debug.find("GET    / "), std::string::npos) << debug;
  for (const std::string mode : {"release", "test"}) {
    const auto settings = Configure(mode, 0);
    testing::internal::CaptureStdout();
    routers::InitRouter(testsvc::Services(settings)).value();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << mode;
  }
}

// Any value above zero switches the mode on, hence 1 and 2. The whole error stream is compared, so
// a second warning or any other line would fail the test.
TEST(InitRouter, WarnsOnceInNoAuthMode) {
  for (std::int64_t no_auth : {0, 1, 2}) {
    const auto settings = Configure("test", no_auth);
    testing::internal::CaptureStderr();
    routers::InitRouter(testsvc::Services(settings)).value();
    std::string err = testing::internal::GetCapturedStderr();
    if (no_auth > 0) {
      EXPECT_EQ(err, "WARNING: NoAuth is set: the /data API answers without log-in\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

}  // namespace
