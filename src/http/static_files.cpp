#include "http/static_files.hpp"

#include <algorithm>
#include <memory>
#include <system_error>

#include "http/file_answer.hpp"
#include "http/safe_path.hpp"

namespace http {

namespace {

bool InHidden(const std::filesystem::path& file, const std::vector<std::filesystem::path>& hidden) {
  return std::any_of(hidden.begin(), hidden.end(), [&](const std::filesystem::path& folder) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(folder, ec);
    return ec || IsWithin(file, resolved);
  });
}

}  // namespace

Handler ServeFile(std::filesystem::path file) {
  return [file = std::move(file)](Context& ctx) {
    if (!SendFile(ctx, file)) ctx.status_only(404);
  };
}

Handler ServeFolder(std::filesystem::path folder, std::string param, std::vector<std::filesystem::path> hidden) {
  return ServeFolder(std::move(folder), std::move(param), FolderServing{std::move(hidden), true, {}});
}

Handler ServeFolder(std::filesystem::path folder, std::string param, FolderServing serving) {
  // Paths checked against hidden folders must be exact.
  auto served = std::make_shared<const ServedFolder>(std::move(folder), !serving.hidden.empty(),
                                                     serving.follow_links ? Links::kFollowInside : Links::kRefuse);
  return [served, param = std::move(param), serving = std::move(serving)](Context& ctx) {
    for (const auto& [name, value] : serving.headers) ctx.set_header(name, value);
    auto file = served->Open(ctx.param(param));
    if (!file || InHidden(file->path, serving.hidden) || !SendFile(ctx, file->path, std::move(file->file)))
      ctx.status_only(404);
  };
}

}  // namespace http
