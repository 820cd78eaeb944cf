/*
 * Answers the part standards grid: the main query gives one row per part class, the detail query
 * the money per pasture, and ServeGrid folds them together.
 */
#include "app/request_values.hpp"
#include "reports/standards/standards.hpp"
#include "reports/standards/standards_grid.hpp"

namespace reports::standards {
namespace {

const char* const kMain =
    "select p_c.partName,p.`name`,p_s.pastureId,p_s.partClassId2 from part_standard p_s left join part_class p_c on "
    "p_c.id= p_s.partClassId2  left join pasture p on p.id = p_s.pastureId where p_s.partClassId2 = ? or ?=''  GROUP "
    "BY p_s.partClassId2  ORDER BY p_s.id DESC";
const char* const kDetail =
    "select  p_s.standardMoney,p_s.partClassId2,p_s.pastureId,p.`name` from part_standard p_s left join pasture p on "
    "p.id=p_s.pastureId  where p_s.partClassId2 = ? or ?=''";

// The answer's partClassId is read from the column partClassId2, which also joins detail rows to
// main rows.
const PivotKind kPivot{{{"partClassId", "partClassId2"}, {"partName", "partName"}}, {"partClassId2"}, "standardMoney"};

GridQuery QueryOf(const nlohmann::json& body) {
  std::string part_class = app::Text(body, "partClassId");
  // The filter is bound twice, once for the comparison and once for the test for empty; both
  // statements have these two marks.
  db_driver::Args args{part_class, part_class};
  return {kMain, args, kDetail, args};
}

}  // namespace

void StandardPart(http::Context& c, const app::Services& services) { ServeGrid(c, services, kPivot, QueryOf); }

}  // namespace reports::standards
