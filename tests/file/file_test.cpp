#include "file/file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "file/modes.hpp"
#include "setting/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using filetest::ModeOf;
using filetest::Umask;
using testing_support::ReadFile;
using testing_support::TempDir;

// A folder with a regular file, a folder and a link to nowhere in it.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.write("plain", "x");
    fs::create_directory(tmp_.path() / "folder");
    fs::create_directory_symlink(tmp_.path() / "nowhere", tmp_.path() / "dangling");
  }
  std::string dir() const { return tmp_.dir(); }

  TempDir tmp_;
};

TEST_F(FileHelpers, CheckNotExistAndCheckPermissionTellTheReasonAPathCannotBeAskedAbout) {
  struct Case {
    const char* path;
    bool not_exist;
  };
  const Case cases[] = {
      {"plain", false},   {"folder", false},        {"folder/", false},
      {"missing", true},  {"missing/deeper", true}, {"dangling", true},  // the link is followed
      {"plain/x", false},                                                // not a folder: not "does not exist"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file::CheckNotExist(dir() + c.path), c.not_exist);
    EXPECT_FALSE(file::CheckPermission(dir() + c.path));
  }
}

TEST_F(FileHelpers, IsNotExistMkDirMakesEveryMissingFolderAndLeavesWhatIsThere) {
  const Umask mask(027);
  const std::string deep = dir() + "a/b/c/";
  EXPECT_FALSE(file::IsNotExistMkDir(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(ModeOf(dir() + "a"), 0750u);
  EXPECT_EQ(ModeOf(deep), 0750u);
  EXPECT_FALSE(file::IsNotExistMkDir(deep));

  EXPECT_FALSE(file::IsNotExistMkDir(dir() + "plain"));  // there, if not a folder
  EXPECT_EQ(ReadFile(dir() + "plain"), "x");

  auto err = file::IsNotExistMkDir(dir() + "dangling");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "mkdir " + dir() + "dangling: File exists");
  EXPECT_FALSE(fs::exists(dir() + "nowhere"));
}

TEST_F(FileHelpers, MustOpenMakesTheFolderAndAppends) {
  const Umask mask(002);
  const std::string logs = dir() + "runtime/logs/";
  {
    auto first = file::MustOpen("log20260305.log", logs);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_TRUE(first->write("one\n"));
  }
  EXPECT_EQ(ModeOf(logs), 0775u);
  EXPECT_EQ(ModeOf(logs + "log20260305.log"), 0644u);  // not rw-rw-r--

  // Two writers at once: each line lands at the end, none over another.
  auto a = file::MustOpen("log20260305.log", logs);
  auto b = file::MustOpen("log20260305.log", logs);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->write("two\n"));
  EXPECT_TRUE(b->write("three\n"));
  EXPECT_TRUE(a->write("four\n"));
  EXPECT_EQ(ReadFile(logs + "log20260305.log"), "one\ntwo\nthree\nfour\n");

  // The name is put right after the folder as given.
  auto joined = file::MustOpen("log", dir() + "folder/app-");
  ASSERT_TRUE(joined);
  EXPECT_TRUE(fs::is_regular_file(dir() + "folder/app-log"));
}

TEST_F(FileHelpers, MustOpenErrorsSayWhichStepFailed) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  const std::string d = dir();
  const Case cases[] = {
      // The link's target cannot be made as a folder: the name is taken.
      {"log", d + "dangling/",
       "file.IsNotExistMkDir src: " + d + "dangling/, err: mkdir " + d + "dangling/: File exists"},
      // Below a regular file the folder is not missing, it cannot be: the open says so.
      {"log", d + "plain/logs/", "Fail to OpenFile :open " + d + "plain/logs/log: Not a directory"},
      {"folder", d, "Fail to OpenFile :open " + d + "folder: Is a directory"},
      {"", d, "Fail to OpenFile :open " + d + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + c.name);
    auto opened = file::MustOpen(c.name, c.path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, c.error);
  }
  EXPECT_FALSE(fs::exists(d + "nowhere"));
}

// A folder that cannot be searched, asked about by an unprivileged user (a child process).
TEST_F(FileHelpers, AFolderThatCannotBeSearchedIsAPermissionError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::permissions(tmp_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_directory(tmp_.path() / "locked");
  fs::permissions(tmp_.path() / "locked", fs::perms::none);
  const std::string logs = dir() + "locked/logs/";
  auto as_user = [&] {
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
    auto opened = file::MustOpen("log", logs);
    std::fprintf(stderr, "<%d %d %s>", file::CheckPermission(logs), file::CheckNotExist(logs),
                 opened ? "opened" : opened.error().message.c_str());
    std::_Exit(0);
  };
  // The child runs the test again in a folder of its own.
  EXPECT_EXIT(as_user(), ::testing::ExitedWithCode(0),
              "<1 0 file\\.CheckPermission Permission denied src: /[^ ]*/locked/logs/>");
  fs::permissions(tmp_.path() / "locked", fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(dir() + "locked/logs"));
}

}  // namespace
