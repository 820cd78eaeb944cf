/*
 * Runs the SQL text of the JSON body, without bound arguments, and answers one page of its rows. A
 * refused body ends the handler at once, with no further reply from here.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/data_api.hpp"
#include "data_api/get_data_by_sql.hpp"
#include "e/msg.hpp"

namespace data_api {

void GetData(http::Context& c, const app::Services& services) {
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  std::string returntype = app::Text(body, "returntype");
  if (returntype.empty()) returntype = "map";
  auto page = getDataBySql(services.engine(), app::Text(body, "sql"), app::Integer(body, "offset"),
                           app::Integer(body, "pagecount"), returntype, {});
  app::Reply reply{c};
  if (!page) {
    // The first argument stays 200 on failure; e::ERROR is what marks it.
    reply.Response(200, e::ERROR, page.error().message);
    return;
  }
  reply.Response(200, e::SUCCESS, *page);
}

}  // namespace data_api
