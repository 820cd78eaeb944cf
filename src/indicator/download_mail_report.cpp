#include "indicator/download_mail_report.hpp"

#include <filesystem>
#include <optional>

#include "app/json_body.hpp"
#include "app/request_values.hpp"
#include "http/file_answer.hpp"
#include "indicator/equipment_export.hpp"
#include "indicator/group_workbook.hpp"
#include "indicator/pasture_sheet.hpp"
#include "logging/log.hpp"

namespace indicator {
namespace {

struct DownloadRequest {
  std::string name, date, pasture_name, pasture_id;
};

void NotFound(http::Context& c) { c.text(404, "404 page not found\n"); }

// The equipment export served from the file its build opened, so a later export cannot swap it;
// a named statement missing from apisql fails the request with 500 and no body.
void ServeEquipment(http::Context& c, db_driver::Engine& engine, const std::string& root, file::NameLocks& saves,
                    const std::string& parammaps) {
  auto built = indicator::DownloadEquipment(engine, root, saves, parammaps);
  if (built.statement_missing) {
    logging::Error("DownloadEquipment", built.error ? built.error->message : std::string());
    c.status_only(500);
    return;
  }
  if (built.path.empty() || !http::SendFile(c, built.path, std::move(built.opened))) NotFound(c);
}

// The built file of the request's kind; none for an unknown kind or a failed build (the
// builders refuse days and names that would leave the download folder).
std::optional<std::filesystem::path> Build(const app::Services& services, const DownloadRequest& r) {
  const std::filesystem::path root = services.program_dir;
  const auto& clock = services.clock;
  e::Result<std::filesystem::path> built = e::Error{"unknown download kind"};
  if (r.name == "DownloadMailReportJY")
    built = indicator::DownloadDataJT(services.engine(), clock, root, *services.workbook_saves, r.date);
  else if (r.name == "DownloadMailReportMC")
    built = indicator::DownloadDataMC(services.engine(), clock, root, *services.workbook_saves, r.pasture_name, r.date,
                                      r.pasture_id);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

}  // namespace

void DownloadMailReport(http::Context& c, const app::Services& services) {
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  const auto& body = read->value;
  const DownloadRequest r{.name = app::Text(body, "name"),
                          .date = app::Text(body, "date"),
                          .pasture_name = app::Text(body, "pastureName"),
                          .pasture_id = app::Text(body, "pastureId")};
  logging::Info("DownloadMailReport ", c.values, r.name, r.pasture_name);
  if (r.name == "DownloadEquipment") {
    ServeEquipment(c, services.engine(), services.program_dir, *services.workbook_saves, app::Text(body, "parammaps"));
    return;
  }
  const auto path = Build(services, r);
  if (!path || !http::SendFile(c, *path)) NotFound(c);
}

}  // namespace indicator
