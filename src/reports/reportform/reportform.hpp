#pragma once
// The dashboard's reports: one operation, forty report names, each served by its builder.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clock/clock.hpp"
#include "http/context.hpp"

namespace api {

// POST /authdata/GetReportform: {"name": report name, "parammaps": {...}}, answered with the
// report object as data (null for an unknown name), dated by the system clock.
void GetReportform(http::Context& c);
// The same on a clock of the caller's.
void AnswerReportform(http::Context& c, const util::Clock& clock);

// The report object of the builder that serves the name (exact, with case), none for an unknown
// name or where the builder gives none.
std::optional<nlohmann::json> praseReportform(const std::string& name, const nlohmann::json& params,
                                              const util::Clock& clock);

}  // namespace api
