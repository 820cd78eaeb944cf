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
    "select eqS.id,eqS.deapartmentName deptName, eqS.`use`,eqclass.`typeName`,p.`name`,p.id pastureId ,eqS.eqClassId  "
    "from equipment_standard eqS left join pasture p on p.id= eqS.pastureId left join eqclass  on "
    "eqclass.id=eqS.eqClassId  where (eqS.deapartmentName = ?deptName or ?deptName ='') and  (eqS.eqClassId = "
    "?eqClassId or ?eqClassId ='')  group by deptName,eqClassId  ORDER BY eqS.id DESC";
const char* const kDetail =
    "select eqS.deapartmentName deptName, eqS.id eqSId,eqS.equipmentNumber,p.`name`,p.id pastureId,eqS.eqClassId from "
    "equipment_standard eqS left join pasture p on p.id= eqS.pastureId  left join eqclass eqc on eqc.id=eqS.eqClassId "
    "where (eqS.deapartmentName =? or ?='') and (eqS.eqClassId = ? or ?='') ";

const grid::PivotKind kPivot{
    {{"deptName", "deptName"}, {"use", "use"}, {"typeName", "typeName"}, {"eqClassId", "eqClassId"}},
    {"deptName", "eqClassId"},
    "equipmentNumber"};

}  // namespace

void Equipment(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  if (!services.engine) {
    reply.Response(200, e::ERROR, "the database engine is not open");
    return;
  }
  auto& engine = *services.engine;
  auto read = restful::ReadJsonBody(c);
  if (read.refused) return c.status_only(static_cast<int>(read.refused));
  auto& body = read.value;
  std::string dept = restful::Text(body, "deptName");
  std::string eq_class = restful::Text(body, "eqClassId");
  std::int64_t size = restful::Integer(body, "pagecount");
  std::int64_t start = grid::PageStart(restful::Integer(body, "offset"), size);

  auto columns = grid::PastureColumns(engine);
  auto main_sql = grid::BindNamed(kMain, {{"deptName", dept}, {"eqClassId", eq_class}});
  auto main = grid::MainPage(engine, main_sql.sql, main_sql.args, start, size);
  auto detail = engine.Query(kDetail, {dept, dept, eq_class, eq_class});
  if (!detail) {
    logging::WriteStdout(detail.error().message);
    reply.Response(200, e::ERROR, detail.error().message);
    return;
  }
  auto rows = grid::PivotRows(main, *detail, columns, kPivot);
  auto total = grid::Total(engine, main_sql.sql, main_sql.args, size, rows.size());
  reply.Response(200, e::SUCCESS, grid::Envelope(std::move(columns), std::move(rows), total, start, size));
}

}  // namespace api
