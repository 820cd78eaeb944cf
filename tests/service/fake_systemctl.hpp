#pragma once
// A stand-in for systemctl that records its arguments, one call a line, and fails on request.
#include <sys/stat.h>

#include <string>

#include "setting/tempdir.hpp"

namespace testing_support {

class FakeSystemctl {
 public:
  // Fails with status 3 when its first argument is `fail_on`.
  explicit FakeSystemctl(const TempDir& dir, const std::string& fail_on = "") : log_(dir.path() / "systemctl.log") {
    path_ = dir.write("bin/systemctl", "#!/bin/sh\necho \"$@\" >> '" + log_.string() + "'\n" +
                                           (fail_on.empty() ? "" : "[ \"$1\" = '" + fail_on + "' ] && exit 3\n") +
                                           "exit 0\n")
                .string();
    ::chmod(path_.c_str(), 0755);
  }
  const std::string& path() const { return path_; }
  std::string calls() const { return ReadFile(log_); }

 private:
  std::filesystem::path log_;
  std::string path_;
};

}  // namespace testing_support
