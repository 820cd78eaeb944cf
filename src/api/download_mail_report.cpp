/*
 * Answers a download request by building a report file and sending it. The handler reads four text
 * values from the request body, Build picks a report builder by the name value, and the resulting
 * path goes to the file sender. Every failure on the way ends in the same 404 answer. The shared
 * engine and the current path setting must be in place before a request can succeed.
 */
#include "api/download_mail_report.hpp"

#include <filesystem>
#include <optional>

#include "http/file_answer.hpp"
#include "logging/log.hpp"
#include "restful/request_values.hpp"
#include "restful/sqlinit.hpp"
#include "setting/setting.hpp"
#include "util/clock/clock.hpp"
#include "util/indicator/group_workbook.hpp"
#include "util/indicator/pasture_sheet.hpp"

namespace api {
namespace {

struct DownloadRequest {
  std::string name, date, pasture_name, pasture_id;
};

// The built file of the request's kind; none for an unknown kind or a failed build (the
// builders refuse days and names that would leave the download folder).
std::optional<std::filesystem::path> Build(const DownloadRequest& r) {
  auto engine = restful::Engine;
  if (!engine) return std::nullopt;
  const std::filesystem::path root = setting::CurrentPath;
  const auto& clock = util::SystemClock();
  // Starts as an error, so a name that matches neither branch leaves through the same check as a
  // failed build.
  e::Result<std::filesystem::path> built = e::Error{"unknown download kind"};
  if (r.name == "DownloadMailReportJY")
    built = util::indicator::DownloadDataJT(*engine, clock, root, r.date);
  else if (r.name == "DownloadMailReportMC")
    built = util::indicator::DownloadDataMC(*engine, clock, root, r.pasture_name, r.date, r.pasture_id);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

void NotFound(http::Context& c) { c.text(404, "404 page not found\n"); }

}  // namespace

void DownloadMailReport(http::Context& c) {
  const auto body = restful::ParseBody(c.body);
  const DownloadRequest r{restful::Text(body, "name"), restful::Text(body, "date"), restful::Text(body, "pastureName"),
                          restful::Text(body, "pastureId")};
  // Logged before the build, so requests that end in a 404 are recorded too.
  logging::Info("DownloadMailReport ", c.values, r.name, r.pasture_name);
  const auto path = Build(r);
  // The path is dereferenced only when there is one; a file that cannot be sent gives the 404 as
  // well.
  if (!path || !http::SendFile(c, *path)) NotFound(c);
}

}  // namespace api
