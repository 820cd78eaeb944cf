#pragma once
// The write of one named statement in the request's transaction, shared by PostDataByName and its twin.
#include <string>

#include "http/context.hpp"
#include "models/engine.hpp"

namespace api {

struct WriteByNameOptions {
  std::string suffix;                // appended to the requested name
  bool runs_write_triggers = false;  // the statement's write triggers follow the commit
};

void WriteByName(http::Context& c, models::Engine& engine, const WriteByNameOptions& options);

}  // namespace api
