#pragma once
// The maintenance-plan calendar: the rows of a page marked with the plans and jobs of one month,
// one key "m<day>" per day that has a job.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clocks/clock.hpp"
#include "db_driver/engine.hpp"

namespace data_api {

// The day text of the clock's local time minus 24 hours.
std::string YesterdayText(const clocks::Clock& clock);

// "m" and the day of the month of a job's planned day, without a leading zero; nullopt for a
// text too short to hold a day.
std::optional<std::string> CalendarKey(const std::string& plantime);

// "2" late (not completed, planned before yesterday), "1" completed, "0" open.
char StateDigit(const std::string& flow_completed, const std::string& plantime, const std::string& yesterday);

// Marks every row object of the page's "list" that has an "id" with its plans' jobs of the month.
// Failed calendar reads leave marks out.
void MarkUpkeepCalendar(db_driver::Session& session, nlohmann::json& page, const std::string& month,
                        const std::string& yesterday);

}  // namespace data_api
