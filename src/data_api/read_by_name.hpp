#pragma once
// The read of one named statement in the request's transaction, shared by GetDataByName and its twins.
#include <string>

#include "db/statement_store.hpp"
#include "http/context.hpp"

namespace data_api {

// How a handler's read differs from the plain one (GetAccount's, every option as set here).
struct ReadByNameOptions {
  std::string suffix{};            // appended to the requested name
  bool answers_total3 = false;     // "getTotal" "total3" answers the row count alone
  bool prints_part_class = false;  // parammaps.partClass on the console
  bool quiet_names = true;         // no log line for getNoMesList and getNoMesCount
};

void ReadByName(http::Context& c, db::StatementStore& statements, const ReadByNameOptions& options);

}  // namespace data_api
