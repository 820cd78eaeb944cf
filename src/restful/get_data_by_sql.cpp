/*
 * Chooses a query routine by the text of returntype and converts the caller's page number on the
 * way. The T functions make the same choice on a session the caller passes in.
 */
#include "restful/get_data_by_sql.hpp"

#include "restful/query.hpp"

namespace restful {
namespace {

// Turns a page number counted from 1 into one counted from 0: 3 becomes 2. Zero and negative
// values pass unchanged, so 0 and 1 both give 0.
std::int64_t PageIndex(std::int64_t offset) { return offset > 0 ? offset - 1 : offset; }

}  // namespace

e::Result<nlohmann::json> getDataBySql(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                       const std::string& returntype, const models::Args& args) {
  if (returntype == "list") return QueryByList(sqlstr, PageIndex(offset), pagecount, args);
  if (returntype == "listlist") return QueryByListList(sqlstr, PageIndex(offset), pagecount, args);
  return QueryByMap(sqlstr, PageIndex(offset), pagecount, args);
}

e::Result<nlohmann::json> getDataBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                        const std::string& returntype, const models::Args& args,
                                        models::Session& session) {
  if (returntype == "list") return QueryByListT(session, sqlstr, PageIndex(offset), pagecount, args);
  if (returntype == "listlist") return QueryByListListT(session, sqlstr, PageIndex(offset), pagecount, args);
  return QueryByMapT(session, sqlstr, PageIndex(offset), pagecount, args);
}

// Mirrors the fall-through in the two functions above; a new shape there needs its text here too.
bool IsMapShape(const std::string& returntype) { return returntype != "list" && returntype != "listlist"; }

// Takes no returntype because it always uses the map routine; IsMapShape tells whether a
// returntype asks for that shape.
e::Result<PageText> getMapTextBySqlT(const std::string& sqlstr, std::int64_t offset, std::int64_t pagecount,
                                     const models::Args& args, models::Session& session) {
  return QueryByMapTextT(session, sqlstr, PageIndex(offset), pagecount, args);
}

}  // namespace restful
