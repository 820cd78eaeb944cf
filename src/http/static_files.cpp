/*
 * Builds the handlers that answer requests with files from disk. Each handler holds one cache
 * through a shared pointer, so copies of it use the same kept facts. A request first asks the
 * cache, which is given a way to stat the file as it is now; without kept facts the file is opened
 * and offered to the cache. Whatever yields no file ends as a 404.
 */
#include "http/static_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "http/file_answer.hpp"
#include "http/file_cache.hpp"
#include "http/safe_path.hpp"

namespace http {

namespace {

// Resolves the hidden folders anew on each call. A folder that cannot be resolved counts as a
// match, so an error refuses the file instead of exposing it.
bool InHidden(const std::filesystem::path& file, const std::vector<std::filesystem::path>& hidden) {
  return std::any_of(hidden.begin(), hidden.end(), [&](const std::filesystem::path& folder) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(folder, ec);
    return ec || IsWithin(file, resolved);
  });
}

const clocks::Clock& ClockOf(const clocks::Clock* clock) { return clock ? *clock : clocks::SystemClock(); }

// Answers with the file that `requested` names below the folder: kept facts while they hold, else
// the file opened anew (and kept when its path has no link on the way). False when there is none.
bool SendFolderFile(Context& ctx, const ServedFolder& served, FileCache& cache, const std::string& requested,
                    const std::vector<std::filesystem::path>& hidden) {
  auto relative = ServedFolder::Relative(requested);
  if (!relative) return false;
  auto facts = cache.Find(*relative, [&] { return served.StatBeneath(*relative); });
  if (!facts) {
    auto file = served.Open(requested);
    if (!file || InHidden(file->path, hidden)) return false;
    // Only plain files reach the cache; others are sent directly and opened again for the next
    // request.
    if (!file->plain) return SendFile(ctx, file->path, std::move(file->file));
    facts = cache.Admit(*relative, file->path, std::move(file->file));
  } else if (InHidden(facts->path, hidden)) {
    return false;
  }
  if (!facts) return false;
  AnswerWithFile(ctx, *facts);
  return true;
}

}  // namespace

Handler ServeFile(std::filesystem::path file, const clocks::Clock* clock) {
  auto cache = std::make_shared<FileCache>(ClockOf(clock));
  return [file = std::move(file), cache](Context& ctx) {
    auto facts = cache->Find(
        "", [&]() -> std::optional<struct stat> {
          struct stat st {};
          if (::stat(file.c_str(), &st) != 0) return std::nullopt;
          return st;
        });
    // Reached also when kept facts no longer hold. O_NONBLOCK keeps the open from waiting for a
    // writer if the path is a FIFO.
    if (!facts && ::access(file.c_str(), R_OK) == 0)
      facts = cache->Admit("", file, file::File(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    if (facts) return AnswerWithFile(ctx, *facts);
    if (!SendFile(ctx, file)) ctx.status_only(404);
  };
}

Handler ServeFolder(std::filesystem::path folder, std::string param, std::vector<std::filesystem::path> hidden) {
  return ServeFolder(std::move(folder), std::move(param), FolderServing{std::move(hidden), true, {}, nullptr});
}

Handler ServeFolder(std::filesystem::path folder, std::string param, FolderServing serving) {
  // Paths checked against hidden folders must be exact.
  auto served = std::make_shared<const ServedFolder>(std::move(folder), !serving.hidden.empty(),
                                                     serving.follow_links ? Links::kFollowInside : Links::kRefuse);
  // Must come before the lambda below, which moves `serving` away.
  auto cache = std::make_shared<FileCache>(ClockOf(serving.clock));
  return [served, cache, param = std::move(param), serving = std::move(serving)](Context& ctx) {
    // Set before the file is looked up, so a 404 carries these headers too.
    for (const auto& [name, value] : serving.headers) ctx.set_header(name, value);
    if (!SendFolderFile(ctx, *served, *cache, ctx.param(param), serving.hidden)) ctx.status_only(404);
  };
}

}  // namespace http
