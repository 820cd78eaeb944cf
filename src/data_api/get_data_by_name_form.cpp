/*
 * Answers a named statement whose inputs are form fields, either as a page of rows or as an xlsx
 * workbook. The page field picks the path: "1" needs whole numbers in pageNum and pageSize, "xlsx"
 * writes the workbook, and other values run with page number and size 0. JwtUserName is set before
 * the arguments are bound, so a parameter of that name gets the login.
 */
#include <charconv>
#include <optional>
#include <string_view>

#include "app/reply.hpp"
#include "data_api/data_api.hpp"
#include "data_api/form_fields.hpp"
#include "data_api/get_data_by_sql.hpp"
#include "data_api/workbook_answer.hpp"
#include "db/statement_store.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

const char kNoStatement[] = "后台没有数据接口";

// A base-10 integer with an optional sign and nothing else.
std::optional<std::int64_t> StrictInteger(const std::string& field) {
  std::string_view text = field;
  // from_chars accepts a minus but no plus, so one plus is dropped first: "+5" gives 5, "++5"
  // gives nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  // Overflow and leftover characters both count as no integer; "12a" stops at the a.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

void GetDataByNameForm(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  FormFields fields(c);
  const std::string given = fields.Get("page");
  const std::string page = given.empty() ? std::string("0") : given;
  const std::string login = c.login_name.value_or("");
  fields.Set("JwtUserName", login);
  const std::string name = fields.Get("name");
  logging::Info("GetDataByNameForm ", c.values, name);

  std::int64_t page_num = 0, page_size = 0;
  if (page == "1") {
    auto num = StrictInteger(fields.Get("pageNum"));
    if (!num) return reply.ResponseEq(200, e::ERROR, 0, "页码不是整数");
    auto size = StrictInteger(fields.Get("pageSize"));
    if (!size) return reply.ResponseEq(200, e::ERROR, 0, "每页行数不是整数");
    page_num = *num;
    page_size = *size;
  }
  auto& statements = *services.statements;
  auto statement = statements.GetSqlByNameDB(name);
  if (!statement || statement->sqlstr.empty()) return reply.ResponseEq(200, e::SUCCESS, 0, kNoStatement);
  db_driver::Args args = BindFormParams(statement->params, fields, login);

  if (page == "xlsx") {
    auto err = AnswerWorkbook(c, statements.engine(), statement->sqlstr, args,
                              {.content_type = "application/octet-stream", .filename = name + ".xlsx"});
    // Replies only on an error, since on success the workbook is the answer.
    if (err) reply.ResponseEq(200, e::ERROR, 1, err->message);
    return;
  }
  // The page text doubles as the returntype: "0" and "1" give the map shape, "list" the list
  // shape.
  auto result = getDataBySql(statements.engine(), statement->sqlstr, page_num, page_size, page, args);
  if (!result) return reply.ResponseEq(200, e::ERROR, 1, result.error().message);
  reply.ResponseEq(200, e::SUCCESS, 0, *result);
}

}  // namespace data_api
