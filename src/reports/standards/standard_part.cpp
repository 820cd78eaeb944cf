#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "e/msg.hpp"
#include "reports/standards/standards.hpp"
#include "reports/standards/standards_grid.hpp"

namespace api {
namespace {

const char* const kMain =
    "select p_c.partName,p.`name`,p_s.pastureId,p_s.partClassId2 from part_standard p_s left join part_class p_c on "
    "p_c.id= p_s.partClassId2  left join pasture p on p.id = p_s.pastureId where p_s.partClassId2 = ? or ?=''  GROUP "
    "BY p_s.partClassId2  ORDER BY p_s.id DESC";
const char* const kDetail =
    "select  p_s.standardMoney,p_s.partClassId2,p_s.pastureId,p.`name` from part_standard p_s left join pasture p on "
    "p.id=p_s.pastureId  where p_s.partClassId2 = ? or ?=''";

const grid::PivotKind kPivot{
    {{"partClassId", "partClassId2"}, {"partName", "partName"}}, {"partClassId2"}, "standardMoney"};

}  // namespace

void StandardPart(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  if (!services.engine) {
    reply.Response(200, e::ERROR, "the database engine is not open");
    return;
  }
  auto& engine = *services.engine;
  auto read = restful::ReadJsonBody(c);
  if (read.refused) return c.status_only(static_cast<int>(read.refused));
  auto& body = read.value;
  std::string part_class = restful::Text(body, "partClassId");
  std::int64_t size = restful::Integer(body, "pagecount");
  std::int64_t start = grid::PageStart(restful::Integer(body, "offset"), size);
  models::Args args{part_class, part_class};

  auto columns = grid::PastureColumns(engine);
  auto main = grid::MainPage(engine, kMain, args, start, size);
  auto detail = engine.Query(kDetail, args);
  if (!detail) {
    logging::WriteStdout(detail.error().message);
    reply.Response(200, e::ERROR, detail.error().message);
    return;
  }
  auto rows = grid::PivotRows(main, *detail, columns, kPivot);
  auto total = grid::Total(engine, kMain, args, size, rows.size());
  reply.Response(200, e::SUCCESS, grid::Envelope(std::move(columns), std::move(rows), total, start, size));
}

}  // namespace api
