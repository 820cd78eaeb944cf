#pragma once
// The page-shape dispatch of the generic read handlers.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "e/result.hpp"
#include "models/engine.hpp"

namespace restful {

// Runs the statement through the paging routine of the shape ("list", "listlist", any other
// text the map shape) on the shared engine; a page number above 0 counts from 1.
e::Result<nlohmann::json> getDataBySql(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                       const std::string& returntype, const models::Args& args);
// The same on the caller's session.
e::Result<nlohmann::json> getDataBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                        const std::string& returntype, const models::Args& args,
                                        models::Session& session);

}  // namespace restful
