/*
 * Tells for each pasture id in a comma-separated list whether that pasture has an enabled
 * department of the given name. The ids are split, their number is checked, and then one query
 * runs per id on the request's engine.
 */
#include <string_view>

#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "e/msg.hpp"
#include "reports/standards/standards.hpp"
#include "reports/standards/standards_opening.hpp"

namespace reports::standards {
namespace {

const char* const kDepartmentTest =
    "select * from department where pastureId=? and name=? and enable=1 and isDel=0 and isPasture=0";

// Pasture ids one request may test: each costs a statement.
constexpr std::size_t kMaxPieces = 1000;

// Empty pieces are kept: "1,,2" gives "1", "", "2", and an empty text gives one empty piece.
std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

void PastureDepartment(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto request = OpenRequest(c, services);
  if (!request) return;
  auto& body = request->body.value;
  nlohmann::json param = body.is_object() && body.contains("param") ? body["param"] : nlohmann::json();
  std::string dept = app::Text(param, "deptName");
  auto pieces = SplitAtCommas(app::Text(param, "ids"));
  // Checked before the first query, so a refused request runs no department test; exactly 1000
  // pieces still pass.
  if (pieces.size() > kMaxPieces) {
    reply.Response(200, e::ERROR, "more than " + std::to_string(kMaxPieces) + " pasture ids");
    return;
  }
  nlohmann::json answer = nlohmann::json::array();
  for (const auto& piece : pieces) {
    auto rows = request->engine.Query(kDepartmentTest, {app::ParseInteger(piece), dept});
    // An id whose query fails is left out of the answer, which can therefore be shorter than the
    // list.
    if (!rows) {
      console::WriteStdout(rows.error().message);
      continue;
    }
    // The id goes back as the text that was sent, not as the parsed number.
    answer.push_back({{"id", piece}, {"enable", rows->rows.empty() ? 0 : 1}});
  }
  reply.Response(200, e::SUCCESS, answer);
}

}  // namespace reports::standards
