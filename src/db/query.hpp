#pragma once
// The paging query and execute routines: a statement text and its arguments in, a paging
// envelope or an execution result out. Routines without "T" run on the given engine outside
// any transaction; the "T" twins run on the caller's session and never end its transaction.
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "db/page.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace db {

// The error "can not have ;" when the text holds a ";" anywhere.
e::Status sqlCheckParam(const std::string& sql);

// offset: the page counted from 0; count: rows per page (0: all rows in the map shape, 1000 in
// the list shapes).
e::Result<nlohmann::json> QueryByMap(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                     std::int64_t count, const db_driver::Args& args);
e::Result<nlohmann::json> QueryByList(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                      std::int64_t count, const db_driver::Args& args);
e::Result<nlohmann::json> QueryByListList(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                          std::int64_t count, const db_driver::Args& args);

e::Result<nlohmann::json> QueryByMapT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                      std::int64_t count, const db_driver::Args& args);
e::Result<nlohmann::json> QueryByListT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                       std::int64_t count, const db_driver::Args& args);
e::Result<nlohmann::json> QueryByListListT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                           std::int64_t count, const db_driver::Args& args);

// The "list" of QueryByMap's envelope alone, with the columns and the first row as read.
struct MapList {
  nlohmann::json list;
  db_driver::ResultSet first;
};
e::Result<MapList> QueryMapList(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                std::int64_t count, const db_driver::Args& args);

// The same list as JSON text (the bytes json::Write gives of it; "null" for no rows), with the
// columns and the first row as read. A value JSON cannot hold is kept, to be thrown where the
// text is written out.
struct MapListText {
  std::string text;
  db_driver::ResultSet first;
  std::exception_ptr unwritable;
};
e::Result<MapListText> QueryMapListText(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                        std::int64_t count, const db_driver::Args& args);

// The map shape as JSON text: the same bytes as json::Write of QueryByMap's envelope.
e::Result<PageText> QueryByMapText(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                   std::int64_t count, const db_driver::Args& args);
e::Result<PageText> QueryByMapTextT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                    std::int64_t count, const db_driver::Args& args);

// The execution result {"result": {}, "LastInsertId": n, "RowsAffected": n}.
e::Result<nlohmann::json> ExecQuery(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args);
e::Result<nlohmann::json> ExecQueryT(db_driver::Session& session, const std::string& sql, const db_driver::Args& args);

}  // namespace db
