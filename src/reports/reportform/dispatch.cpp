// The report names and the builder that serves each.
#include <map>
#include <string_view>

#include "reports/reportform/builders.hpp"
#include "reports/reportform/reportform.hpp"

namespace reports::reportform {
namespace {

using namespace reportform;

// Several names can share one builder. The requested name travels on in the ReportCall, so
// homepageFeeElec and homepageFeeWater both reach homepageFee and can still be told apart there. A
// new report name needs an entry here before it can be served.
const std::map<std::string_view, Builder>& Builders() {
  // The keys are views of string literals, which live as long as the program; a key made from a
  // temporary string would dangle. If a name were listed twice, only one entry would be kept,
  // without any error.
  static const std::map<std::string_view, Builder> table = {
      {"homepageFeeWX", homepageFee},
      {"homepageFeeElec", homepageFee},
      {"homepageFeeWater", homepageFee},
      {"homepageFeeDiesel", homepageFee},
      {"homepageEqRunstatueListEqclass", homepageEqRunstatue},
      {"homepageEqRunstatueListPasture", homepageEqRunstatue},
      {"homepageEqstatus", homepageEqstatus},
      {"homepagePastureInfor", homepagePastureInfor},
      {"getReportEqCostYear", geteqCostYear},
      {"getEqRunSurveyListDay", getEqRunSurveyListDay},
      {"getEqRunSurveyListPasture", getEqRunSurveyListPasture},
      {"geteqclassFeeSum", geteqclassFeeSum},
      {"geteqclassFeeSumPasture", geteqclassFeeSum},
      {"geteqclassSumMonth", geteqclassSumMonth},
      {"geteqclassSumMonthElec", geteqclassSumMonth},
      {"geteqclassSumMonthWater", geteqclassSumMonth},
      {"geteqclassSumMonthDiesel", geteqclassSumMonth},
      {"getReportEqCostMonth", geteqCostMonth},
      {"geteCowAllMonthList", geteCowMonth},
      {"geteCowElecMonthList", geteCowMonth},
      {"geteCowWaterMonthList", geteCowMonth},
      {"geteCowDieselMonthList", geteCowMonth},
      {"geteCowMaintainMonthList", geteCowMonth},
      {"getPastureSumMonth", getPastureSumMonth},
      {"getPastureSumMonthElec", getPastureSumMonth},
      {"getPastureSumMonthWater", getPastureSumMonth},
      {"getPastureSumMonthDiesel", getPastureSumMonth},
      // A monthly series, though named like the daily ones below.
      {"getPastureSumDay", getPastureSumDay1},
      {"getPastureSumDayElec", getPastureSumDay},
      {"getPastureSumDayWater", getPastureSumDay},
      {"getPastureSumDayDiesel", getPastureSumDay},
      {"geteCowAllList", geteCow},
      {"geteCowElecList", geteCow},
      {"geteCowWaterList", geteCow},
      {"geteCowDieselList", geteCow},
      {"geteCowMaintainList", geteCow},
      {"getpSumNow", getpSumNow},
      {"getpSumNowElec", getpSumNow},
      {"getpSumNowWater", getpSumNow},
      {"getpSumNowDiesel", getpSumNow},
  };
  return table;
}

}  // namespace

// An empty result has two meanings for the caller: the name is not in the table, or the builder
// itself returned none, as getEqRunSurveyListDay does when its query gives no rows.
std::optional<nlohmann::json> praseReportform(const std::string& name, const nlohmann::json& params,
                                              const app::Services& services) {
  const auto& table = Builders();
  // The lookup compares whole names, case included, and needs no copy of the name.
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  // The statements pointer is dereferenced unchecked, so it must be set before a known name is
  // requested. The call object is a temporary that lasts until the builder returns.
  return it->second(
      ReportCall{.name = name, .params = params, .clock = services.clock, .statements = *services.statements});
}

}  // namespace reports::reportform
