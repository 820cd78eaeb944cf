/*
 * Checks how the program finds its own directory and how paths are cleaned and shortened for
 * messages. ProgramDirectory works from a name, a search path and a working directory, and is
 * tried on a small tree of real files, because it must tell executables from other entries.
 * CleanPath and RelativeToProgram work on text alone, so their paths need not exist.
 */
#include "setting/current_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setting/tempdir.hpp"

namespace {

using testing_support::TempDir;

class ProgramDirectoryTest : public ::testing::Test {
 protected:
  // Builds one entry of each kind the search must tell apart: an executable, a file without
  // execute permission, a symbolic link to the executable, and a directory that bears the
  // program's name.
  void SetUp() override {
    dir_.write("bin/prog", "#!/bin/sh\n");
    ::chmod((dir_.path() / "bin/prog").c_str(), 0755);
    dir_.write("bin/plain", "data");
    std::filesystem::create_directories(dir_.path() / "link");
    std::filesystem::create_symlink(dir_.path() / "bin/prog", dir_.path() / "link/prog");
    std::filesystem::create_directories(dir_.path() / "other/prog");
  }
  std::string root() const { return dir_.path().string(); }
  TempDir dir_;
};

TEST_F(ProgramDirectoryTest, FindsTheDirectoryOfTheExecutable) {
  const std::string bin = root() + "/bin/";
  // A bare name is looked up in the search path, where a directory called prog is passed over,
  // relative entries start at the working directory and an empty entry means that directory
  // itself. A name with a slash ignores the search path. The link's own directory is returned, not
  // that of its target.
  struct Case {
    std::string name, search_path, working_dir, want;
  } cases[] = {
      {"prog", "/nonexistent:" + root() + "/other:" + root() + "/bin", "/", bin},
      {"prog", "other:bin", root(), bin},
      {"prog", ":", root() + "/bin", bin},
      {"bin/prog", "", root(), bin},
      {"./bin/../bin//prog", "", root(), bin},
      {root() + "/bin/prog", "", "/", bin},
      {root() + "/link/prog", "", "/", root() + "/link/"},
  };
  for (const auto& c : cases) {
    auto got = setting::ProgramDirectory(c.name, c.search_path, c.working_dir);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message;
    EXPECT_EQ(*got, c.want) << c.name << " in " << c.search_path;
  }
}

// In order: not found, found without execute permission by search and by path, and a directory in
// place of a file.
TEST_F(ProgramDirectoryTest, RefusesWhatIsNoExecutable) {
  EXPECT_FALSE(setting::ProgramDirectory("prog", "/nonexistent", root()).ok());
  EXPECT_FALSE(setting::ProgramDirectory("plain", root() + "/bin", root()).ok());
  EXPECT_FALSE(setting::ProgramDirectory("bin/plain", "", root()).ok());
  EXPECT_FALSE(setting::ProgramDirectory("other/prog", "", root()).ok());
}

TEST(CurrentPath, IsTheDirectoryOfThisProgram) {
  auto got = setting::GetCurrentPath();
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_TRUE(got->ends_with('/'));
  // Compares the directories on disk, not their spelling, so the closing slash makes no
  // difference.
  EXPECT_TRUE(std::filesystem::equivalent(*got, std::filesystem::read_symlink("/proc/self/exe").parent_path()));
}

TEST(CleanPath, IsLexical) {
  EXPECT_EQ(setting::CleanPath("/a//b/./c/../d"), "/a/b/d");
  EXPECT_EQ(setting::CleanPath("/../a/"), "/a");
  // The first ".." cancels "a" and the second has nothing left to cancel, so it stays. Below the
  // root, as in the line before, it is dropped.
  EXPECT_EQ(setting::CleanPath("a/../../b"), "../b");
  EXPECT_EQ(setting::CleanPath(""), ".");
}

TEST(RelativeToProgram, WritesPathsBelowTheProgramDirectoryRelativeToIt) {
  struct Case {
    std::string dir, text, relative;
  };
  // The directory must match as whole path elements at the start of a path: /srv/application and
  // x/srv/app/y stay as they are. The directory itself becomes ".", quotes around a path are kept,
  // and the directory is cleaned before comparing, so /srv/./app/ works too. With an empty or
  // relative directory the text is left unchanged.
  for (const auto& c : std::vector<Case>{
           {"/srv/app/", "remove /srv/app/uploads/file/manuals/lnk.txt: no such file",
            "remove uploads/file/manuals/lnk.txt: no such file"},
           {"/srv/app", "open /srv/app/uploads/file/xxx: File name too long",
            "open uploads/file/xxx: File name too long"},
           {"/srv/app/", "open /srv/app: Permission denied", "open .: Permission denied"},
           {"/srv/app/", "open /srv/app/: x", "open .: x"},
           {"/srv/app/", "/srv/app//uploads/a", "uploads/a"},
           {"/srv/app/", "rename \"/srv/app/a\" to '/srv/app/b'", "rename \"a\" to 'b'"},
           {"/srv/./app/", "stat /srv/app/../up/a: x", "stat ../up/a: x"},
           {"/srv/app/", "open /srv/application/x: y", "open /srv/application/x: y"},
           {"/srv/app/", "open /tmp/upload-1: y", "open /tmp/upload-1: y"},
           {"/srv/app/", "x/srv/app/y and a/srv/app", "x/srv/app/y and a/srv/app"},
           {"/", "open /uploads/x: e", "open uploads/x: e"},
           {"/", "open /: e", "open .: e"},
           {"", "open /srv/app/x: e", "open /srv/app/x: e"},
           {"app/", "open /srv/app/x: e", "open /srv/app/x: e"},
       }) {
    EXPECT_EQ(setting::RelativeToProgram(c.text, c.dir), c.relative) << c.dir << " " << c.text;
  }
}

}  // namespace
