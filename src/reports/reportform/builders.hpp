#pragma once
// The report builders, by family; the dispatch table names which report names each one serves.
#include "reports/reportform/frame.hpp"

namespace reports::reportform {

// Home page: fee figures, rates by class or pasture, counts by status, pasture coordinates.
Report homepageFee(const ReportCall& call);
Report homepageEqRunstatue(const ReportCall& call);
Report homepageEqstatus(const ReportCall& call);
Report homepagePastureInfor(const ReportCall& call);

// Equipment cost, status and class.
Report geteqCostYear(const ReportCall& call);
Report getEqRunSurveyListDay(const ReportCall& call);
Report getEqRunSurveyListPasture(const ReportCall& call);
Report geteqclassFeeSum(const ReportCall& call);
Report geteqclassSumMonth(const ReportCall& call);

// Monthly and daily series.
Report geteqCostMonth(const ReportCall& call);
Report geteCowMonth(const ReportCall& call);
Report getPastureSumMonth(const ReportCall& call);
Report getPastureSumDay1(const ReportCall& call);
Report getPastureSumDay(const ReportCall& call);

// Pastures side by side.
Report geteCow(const ReportCall& call);
Report getpSumNow(const ReportCall& call);

}  // namespace reports::reportform
