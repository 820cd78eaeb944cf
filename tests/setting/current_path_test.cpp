#include "setting/current_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "setting/tempdir.hpp"

namespace {

using testing_support::TempDir;

class ProgramDirectoryTest : public ::testing::Test {
 protected:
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
  EXPECT_TRUE(std::filesystem::equivalent(*got, std::filesystem::read_symlink("/proc/self/exe").parent_path()));
}

TEST(CleanPath, IsLexical) {
  EXPECT_EQ(setting::CleanPath("/a//b/./c/../d"), "/a/b/d");
  EXPECT_EQ(setting::CleanPath("/../a/"), "/a");
  EXPECT_EQ(setting::CleanPath("a/../../b"), "../b");
  EXPECT_EQ(setting::CleanPath(""), ".");
}

}  // namespace
