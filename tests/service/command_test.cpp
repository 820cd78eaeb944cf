/*
 * Runs the install and remove commands inside the test process and checks the printed line, the
 * returned status and the unit file left behind. Before each test the fixture points two
 * environment variables at a temporary unit folder and a recording script, and clears them
 * afterwards. They belong to the whole process, so these tests must not share it with threads that
 * read them.
 */
#include "service/command.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "service/fake_systemctl.hpp"
#include "service/wrapper.hpp"
#include "setting/tempdir.hpp"

namespace {

using testing_support::FakeSystemctl;
using testing_support::ReadFile;
using testing_support::TempDir;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("EQUIPMENT_UNIT_DIR", dir_.path().c_str(), 1);
    ::setenv("EQUIPMENT_SYSTEMCTL", systemctl_.path().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("EQUIPMENT_UNIT_DIR");
    ::unsetenv("EQUIPMENT_SYSTEMCTL");
  }
  // Runs Main and returns what it wrote to standard output.
  std::string Run(const service::Config& config, const std::string& command, int& status) {
    ::testing::internal::CaptureStdout();
    // The command is the second argument, after the program name.
    status = service::Main(prg_, config, {"equipment-service", command});
    return ::testing::internal::GetCapturedStdout();
  }
  TempDir dir_;
  FakeSystemctl systemctl_{dir_};
  const setting::Loaded settings_;
  service::program prg_{settings_};
};

TEST_F(CommandLine, InstallAndRemoveWriteTheirLines) {
  service::Config config{.name = "equipment-cmd", .display_name = "Equipment", .description = "Spare parts"};
  int status = -1;
  EXPECT_EQ(Run(config, "install", status), "install success\n");
  EXPECT_EQ(status, 0);
  auto exe = service::ExecutablePath();
  ASSERT_TRUE(exe.ok());
  EXPECT_EQ(ReadFile(dir_.path() / "equipment-cmd.service"), service::UnitText(config, *exe));

  // The unit file of the first install is still there, so the order of these calls matters.
  EXPECT_EQ(Run(config, "install", status),
            "install err " + (dir_.path() / "equipment-cmd.service").string() + " already exists\n");
  EXPECT_EQ(status, 1);

  EXPECT_EQ(Run(config, "remove", status), "Uninstall success\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Run(config, "remove", status),
            "Uninstall err " + (dir_.path() / "equipment-cmd.service").string() + ": service is not installed\n");
  EXPECT_EQ(status, 1);
}

TEST_F(CommandLine, AWrapperThatCannotBeCreatedEndsBeforeTheCommand) {
  int status = -1;
  EXPECT_EQ(Run({"", "d", "x"}, "install", status), "service name is empty service.New() err service name is empty\n");
  EXPECT_EQ(status, 1);
  // Used as a file name, this would put the unit outside the unit folder.
  EXPECT_EQ(Run({"../evil", "d", "x"}, "install", status),
            "invalid service name \"../evil\" service.New() err invalid service name \"../evil\"\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(systemctl_.calls(), "");
  // The folder also holds the systemctl script, so the check looks for unit files and not for an
  // empty folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_NE(entry.path().extension(), ".service") << entry.path();
  }
}

}  // namespace
