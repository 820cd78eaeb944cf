/*
 * Answers the equipment standards grid by giving ServeGrid a pivot description and a function that
 * builds both queries from the body. The main query yields one row per department and equipment
 * class, the detail query one per standard with its pasture. Both apply the same two filters, and
 * an empty filter text lets every row through.
 */
#include "app/request_values.hpp"
#include "reports/standards/standards.hpp"
#include "reports/standards/standards_grid.hpp"

namespace reports::standards {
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

const PivotKind kPivot{{{"deptName", "deptName"}, {"use", "use"}, {"typeName", "typeName"}, {"eqClassId", "eqClassId"}},
                       {"deptName", "eqClassId"},
                       "equipmentNumber"};

// BindNamed works out the main arguments from the names in the text. The detail statement has bare
// marks, so its arguments are listed by hand in the order of the marks: department twice, then
// class twice.
GridQuery QueryOf(const nlohmann::json& body) {
  std::string dept = app::Text(body, "deptName");
  std::string eq_class = app::Text(body, "eqClassId");
  auto main_sql = BindNamed(kMain, {{"deptName", dept}, {"eqClassId", eq_class}});
  return {main_sql.sql, main_sql.args, kDetail, {dept, dept, eq_class, eq_class}};
}

}  // namespace

void Equipment(http::Context& c, const app::Services& services) { ServeGrid(c, services, kPivot, QueryOf); }

}  // namespace reports::standards
