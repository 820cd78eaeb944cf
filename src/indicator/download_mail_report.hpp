#pragma once
// POST /authdata/downloadmailreport: builds the requested indicator workbook anew and answers
// with the file, or 404 when nothing was built.
#include "app/services.hpp"
#include "http/context.hpp"

namespace indicator {

void DownloadMailReport(http::Context& c, const app::Services& services);

}  // namespace indicator
