#pragma once
// Turning a requested relative path into a file below a served folder.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "file/handle.hpp"

namespace http {

struct Resolved {
  std::filesystem::path path;  // the file, its symbolic links resolved
  file::File file;             // the file open for reading, when it could be opened already
  bool plain = false;          // opened below the kept folder descriptor without meeting a link
};

// A folder whose files are served. Requested paths are cleaned ("." and empty segments dropped,
// ".." never climbing above the folder), joined to the folder and their symbolic links resolved:
// nothing outside the folder is ever given. The folder's own descriptor is kept between lookups
// for as long as the folder's path names that same folder.
// Whether symbolic links below the folder are followed (while they stay inside it) or refused.
enum class Links { kFollowInside, kRefuse };

class ServedFolder {
 public:
  // `exact_paths`: every resolved path is read back from the kernel, for callers that check the
  // path afterwards (against hidden folders, say); else a path without links below the folder is
  // joined to the folder's resolved path as it was when the folder was opened. With Links::kRefuse
  // a path that meets a link on its way gives nothing, and the paths are exact.
  ServedFolder(std::filesystem::path folder, bool exact_paths, Links links = Links::kFollowInside);
  ~ServedFolder();
  ServedFolder(const ServedFolder&) = delete;
  ServedFolder& operator=(const ServedFolder&) = delete;

  // The resolved file, or nothing when it would lie outside the folder (a file that does not
  // exist may give nothing too).
  std::optional<Resolved> Open(std::string_view requested) const;

  // The requested path as Open cleans it, relative to the folder; nothing when it cannot name a file.
  static std::optional<std::string> Relative(std::string_view requested);
  // The status of what the cleaned `relative` names below the folder now, the last step not
  // followed when it is a link; nothing when it is missing or the folder cannot be opened.
  std::optional<struct stat> StatBeneath(const std::string& relative) const;

 private:
  struct Dir;
  std::shared_ptr<const Dir> Current() const;
  std::optional<Resolved> ResolveByPath(const std::string& relative) const;

  const std::filesystem::path folder_;
  const bool exact_paths_;
  const Links links_;
  mutable std::mutex mu_;
  mutable std::shared_ptr<const Dir> dir_;
};

// Below an open folder descriptor `base`, without following any symbolic link and without a step
// out of it ("..", absolute paths): the folder `relative` as a path descriptor, or the file
// `relative` open for reading (non-blocking). A closed File when missing or refused (errno tells).
file::File OpenFolderBeneath(int base, std::string_view relative);
file::File OpenFileBeneath(int base, std::string_view relative);

// Whether path lies inside base or is base itself (both already resolved).
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace http
