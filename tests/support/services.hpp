#pragma once
// The services a test hands to the routes and handlers: the shared engine as the test set it, the
// process's settings records and program directory, a clock and, when given, a post-commit seam.
#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/shared_engine.hpp"
#include "setting/setting.hpp"

namespace testsvc {

inline app::Services Services(const clocks::Clock& clock = clocks::SystemClock(),
                              const db::PostCommit* post_commit = nullptr) {
  return {db::Engine, setting::ServerSetting, setting::AppSetting, setting::CommSetting, setting::CurrentPath, clock,
          post_commit};
}

}  // namespace testsvc
