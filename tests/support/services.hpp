#pragma once
// The services a test hands to the routes and handlers: the shared engine as the test set it, the
// test's settings records and program directory, a clock and, when given, a post-commit seam.
#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/shared_engine.hpp"
#include "setting/setup.hpp"

namespace testsvc {

// The records (and the seam) must outlive what the services are handed to.
inline app::Services Services(const setting::Loaded& settings, const clocks::Clock& clock = clocks::SystemClock(),
                              const db::PostCommit* post_commit = nullptr) {
  return {db::Engine, settings.server, settings.app, settings.comm, settings.current_path, clock, post_commit};
}

}  // namespace testsvc
