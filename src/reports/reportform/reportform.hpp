#pragma once
// The dashboard's reports: one operation, forty report names, each served by its builder.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "http/context.hpp"

namespace reports::reportform {

// POST /authdata/GetReportform: {"name": report name, "parammaps": {...}}, answered with the
// report object as data (null for an unknown name), dated by the services' clock.
void GetReportform(http::Context& c, const app::Services& services);

// The report object of the builder that serves the name (exact, with case), none for an unknown
// name or where the builder gives none.
// Dated by the services' clock, run on their engine.
std::optional<nlohmann::json> praseReportform(const std::string& name, const nlohmann::json& params,
                                              const app::Services& services);

}  // namespace reports::reportform
