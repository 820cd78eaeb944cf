#pragma once
// The page-shape dispatch of the generic read handlers.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "db/page.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace data_api {

// The page shape a "returntype" asks for: "list", "listlist", any other text the map shape.
enum class PageShape { kMap, kList, kListList };
PageShape ShapeOf(const std::string& returntype);

// Runs the statement through the paging routine of the shape ("list", "listlist", any other
// text the map shape) on the engine; a page number above 0 counts from 1.
e::Result<nlohmann::json> getDataBySql(db_driver::Engine& engine, const std::string& sqlstr, std::int64_t offset,
                                       std::int64_t pagecount, const std::string& returntype,
                                       const db_driver::Args& args);
// The same on the caller's session.
e::Result<nlohmann::json> getDataBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                        const std::string& returntype, const db_driver::Args& args,
                                        db_driver::Session& session);

// True when the return type answers the map shape (any text other than "list" and "listlist").
bool IsMapShape(const std::string& returntype);
// The map shape of getDataBySqlT as JSON text, the same bytes as its envelope written.
e::Result<db::PageText> GetMapTextBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                         const db_driver::Args& args, db_driver::Session& session);

}  // namespace data_api
