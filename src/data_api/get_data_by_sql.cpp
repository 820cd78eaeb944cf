/*
 * Sends a statement to the paging query of the shape its returntype names, on an engine or on the
 * caller's session. Each path converts the page number with PageIndex, so callers pass it as the
 * request gave it. The session variants let a read take part in a transaction the caller holds.
 */
#include "data_api/get_data_by_sql.hpp"

#include "db/query.hpp"

namespace data_api {
namespace {

// Pages 0 and 1 both give index 0 and page 3 gives 2; a negative number passes through unchanged.
std::int64_t PageIndex(std::int64_t offset) { return offset > 0 ? offset - 1 : offset; }

}  // namespace

PageShape ShapeOf(const std::string& returntype) {
  if (returntype == "list") return PageShape::kList;
  if (returntype == "listlist") return PageShape::kListList;
  // The comparison is exact, so "List" and an empty text end up here too.
  return PageShape::kMap;
}

e::Result<nlohmann::json> getDataBySql(db_driver::Engine& engine, const std::string& sqlstr, std::int64_t offset,
                                       std::int64_t pagecount, const std::string& returntype,
                                       const db_driver::Args& args) {
  switch (ShapeOf(returntype)) {
    case PageShape::kList:
      return db::QueryByList(engine, sqlstr, PageIndex(offset), pagecount, args);
    case PageShape::kListList:
      return db::QueryByListList(engine, sqlstr, PageIndex(offset), pagecount, args);
    // Falls to the return below; with no default label, a compiler can warn about a PageShape
    // added without a case.
    case PageShape::kMap:
      break;
  }
  return db::QueryByMap(engine, sqlstr, PageIndex(offset), pagecount, args);
}

e::Result<nlohmann::json> getDataBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                        const std::string& returntype, const db_driver::Args& args,
                                        db_driver::Session& session) {
  switch (ShapeOf(returntype)) {
    case PageShape::kList:
      return db::QueryByListT(session, sqlstr, PageIndex(offset), pagecount, args);
    case PageShape::kListList:
      return db::QueryByListListT(session, sqlstr, PageIndex(offset), pagecount, args);
    case PageShape::kMap:
      break;
  }
  return db::QueryByMapT(session, sqlstr, PageIndex(offset), pagecount, args);
}

bool IsMapShape(const std::string& returntype) { return ShapeOf(returntype) == PageShape::kMap; }

// Takes no returntype, so a caller tests IsMapShape before choosing it.
e::Result<db::PageText> GetMapTextBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                         const db_driver::Args& args, db_driver::Session& session) {
  return db::QueryByMapTextT(session, sqlstr, PageIndex(offset), pagecount, args);
}

}  // namespace data_api
