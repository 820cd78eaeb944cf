#pragma once
// The services a test hands to the routes and handlers: the shared engine as the test set it, the
// test's settings records and program directory, a clock and, when given, a post-commit seam.
#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/shared_engine.hpp"
#include "setting/setup.hpp"

namespace testsvc {

// test's settings records and program directory, a clock and, when given, a post-commit seam.
}

}  // namespace testsvc
