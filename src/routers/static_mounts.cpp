#include "http/static_files.hpp"
#include "routers/routes.hpp"
#include "store/names.hpp"

namespace routers {

namespace {

void Mount(http::RouterGroup& root, const std::string& path, const http::Handler& handler) {
  root.GET(path, handler, http::Blocking::kNever);
  root.HEAD(path, handler, http::Blocking::kNever);
}

}  // namespace

void AddStaticMounts(http::RouterGroup& root, const std::filesystem::path& base, const clocks::Clock& clock) {
  Mount(root, "/static/*filepath",
        http::ServeFolder(base / "dist/static", "filepath", http::FolderServing{{}, true, {}, &clock}));
  Mount(root, "/datas/*filepath",
        http::ServeFolder(base / "dist/datas", "filepath", http::FolderServing{{}, true, {}, &clock}));
  Mount(root, "/", http::ServeFile(base / "dist/index.html", &clock));
  Mount(root, "/favicon.ico", http::ServeFile(base / "dist/favicon.ico", &clock));
  Mount(root, "/myMap.json", http::ServeFile(base / "data/myMap.json", &clock));
  // Uploaded files are served as they are, never run as pages of the site, and links planted
  // among them are not followed.
  const auto& stored = store::StoredFileHeaders();
  Mount(root, "/file/*filepath",
        http::ServeFolder(base / "uploads/file", "filepath", http::FolderServing{{}, false, stored, &clock}));
  // The report folders hold the cost workbooks under predictable names; they reach users only
  // through the token-checked download route and the mail.
  Mount(root, "/uploads/*filepath",
        http::ServeFolder(
            base / "uploads", "filepath",
            http::FolderServing{
                {base / "uploads/mailreport", base / "uploads/Downloadmailreport"}, false, stored, &clock}));
}

}  // namespace routers
