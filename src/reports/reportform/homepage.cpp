// The home-page panels: lists put straight into the report object as data1, data2, ...
#include "reports/reportform/builders.hpp"

namespace reports::reportform {

// The pasture name is passed as ten positional arguments, so a change to the number of
// placeholders in the stored statement needs the same change here.
Report homepageFee(const ReportCall& call) {
  const auto rows = LookupAndRun(call, Times(10, {Param(call, "pastureName")}));
  nlohmann::json report;
  report["data1"] = Array({Param(call, "type")});
  // Each row overwrites the one before: the last row wins.
  static const std::pair<const char*, const char*> kInto[] = {
      {"data2", "monthBudget"}, {"data3", "sumPrice"}, {"data4", "monthBudgetL"}, {"data5", "sumPriceL"},
      {"data6", "monthBudget"}, {"data7", "sumPrice"}, {"data8", "cowS"},
  };
  // Each list holds exactly one text, which is "" when there are no rows. The columns monthBudget
  // and sumPrice each feed two lists, data2 with data6 and data3 with data7.
  for (const auto& [list, column] : kInto) report[list] = Array({rows.empty() ? "" : Column(rows.back(), column)});
  return Finish(std::move(report));
}

Report homepageEqRunstatue(const ReportCall& call) {
  const auto rows = LookupAndRun(call, {Param(call, "pastureName")});
  // Both lists start as empty arrays, so a report without rows answers [] and not a missing
  // member.
  nlohmann::json report{{"data1", nlohmann::json::array()}, {"data2", nlohmann::json::array()}};
  for (const auto& row : rows) {
    report["data1"].push_back(Column(row, "name"));
    report["data2"].push_back(Column(row, "rate"));
  }
  report["data3"] = Array({Param(call, "type")});
  return Finish(std::move(report));
}

Report homepageEqstatus(const ReportCall& call) {
  const std::string pasture = Param(call, "pastureName");
  // One argument for each of the statement's two uses of the pasture.
  const auto rows = LookupAndRun(call, {pasture, pasture});
  nlohmann::json report{{"data1", nlohmann::json::array()}, {"data2", nlohmann::json::array()}};
  for (const auto& row : rows) {
    report["data1"].push_back(Column(row, "status"));
    report["data2"].push_back(Column(row, "cou"));
  }
  return Finish(std::move(report));
}

Report homepagePastureInfor(const ReportCall& call) {
  const auto rows = LookupAndRun(call, {});
  nlohmann::json coordinates = nlohmann::json::object();
  nlohmann::json names = nlohmann::json::array();
  for (const auto& row : rows) {
    const std::string& name = Column(row, "name");
    // Keyed by name, so a repeated name keeps only its last coordinates while the names list gets
    // an entry for each row. The coordinates stay texts, longitude first.
    coordinates[name] = Array({Column(row, "longitude"), Column(row, "latitude")});
    names.push_back({{"name", name}, {"value", name}});
  }
  // The whole coordinate map is the single element of data1.
  return Finish({{"data1", nlohmann::json::array({coordinates})}, {"data2", std::move(names)}});
}

}  // namespace reports::reportform
