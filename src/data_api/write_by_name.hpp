#pragma once
// The write of one named statement in the request's transaction, shared by PostDataByName and its twin.
#include <string>

#include "db/post_commit.hpp"
#include "db/statement_store.hpp"
#include "http/context.hpp"

namespace data_api {

// How a handler's write differs from the plain one (every option as set here).
struct WriteByNameOptions {
  std::string suffix{};                            // appended to the requested name
  const db::PostCommit* write_triggers = nullptr;  // whose triggers of the statement follow the commit
};

void WriteByName(http::Context& c, db::StatementStore& statements, const WriteByNameOptions& options);

}  // namespace data_api
