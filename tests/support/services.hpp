#pragma once
// The services a test hands to the routes and handlers: the shared engine as the test set it, the
// process's settings records and program directory, and a clock.
#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/shared_engine.hpp"
#include "setting/setting.hpp"

namespace testsvc {

inline app::Services Services(const clocks::Clock& clock = clocks::SystemClock()) {
  return {db::Engine, setting::ServerSetting, setting::AppSetting, setting::CommSetting, setting::CurrentPath, clock};
}

}  // namespace testsvc
