#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "reports/standards/standards.hpp"
#include "reports/standards/standards_grid.hpp"
#include "reports/standards/standards_opening.hpp"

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

void StandardPart(http::Context& c) {
  app::Reply reply{c};
  auto request = standards::OpenRequest(c, reply);
  if (!request) return;
  auto& body = request->body.value;
  std::string part_class = restful::Text(body, "partClassId");
  models::Args args{part_class, part_class};
  grid::AnswerGrid(reply, request->engine, {kMain, args, kDetail, args}, kPivot, grid::PageOf(body));
}

}  // namespace api
