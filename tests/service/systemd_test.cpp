/*
 * Checks the systemd unit of the service: its text, its installation and removal, and where the
 * folder and the command come from. Installation writes the file and then calls systemctl, which a
 * fake replaces with one that records its calls, while a temporary folder takes the place of the
 * system's. InstallUnit and RemoveUnit return an optional error, so an empty result means success.
 */
#include "service/systemd.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "service/fake_systemctl.hpp"
#include "setting/tempdir.hpp"

namespace {

using testing_support::FakeSystemctl;
using testing_support::ReadFile;
using testing_support::TempDir;

// The name becomes the file name equipment-test.service, and the description goes into the unit
// text; the display name does not appear there.
const service::Config kConfig{
    .name = "equipment-test", .display_name = "Equipment", .description = "Equipment and spare parts"};

TEST(SystemdUnit, RunsTheExecutableInItsDirectory) {
  EXPECT_EQ(service::UnitText(kConfig, "/opt/app/equipment-service"),
            "[Unit]\n"
            "Description=Equipment and spare parts\n"
            "\n"
            "[Service]\n"
            "ExecStart=/opt/app/equipment-service\n"
            "WorkingDirectory=/opt/app\n"
            "Restart=on-failure\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

TEST(SystemdUnit, QuotesAndEscapesWhatSystemdWouldReadOtherwise) {
  // systemd reads '%' as the start of a specifier, so it is doubled. ExecStart is split at blanks
  // and needs quotes around the path, whereas WorkingDirectory takes the rest of the line and
  // stays unquoted.
  auto text = service::UnitText({.name = "x", .display_name = "", .description = "100% up"}, "/opt/my app/50%/svc");
  EXPECT_NE(text.find("Description=100%% up\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ExecStart=\"/opt/my app/50%%/svc\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WorkingDirectory=/opt/my app/50%%\n"), std::string::npos) << text;
}

TEST(SystemdUnit, InstallWritesReloadsEnablesAndRemoveUndoes) {
  TempDir dir;
  FakeSystemctl systemctl(dir);
  service::UnitOptions options{.unit_dir = dir.path().string(), .systemctl = systemctl.path()};
  ASSERT_FALSE(service::InstallUnit(kConfig, "/opt/app/equipment-service", options));
  auto unit = dir.path() / "equipment-test.service";
  EXPECT_EQ(ReadFile(unit), service::UnitText(kConfig, "/opt/app/equipment-service"));
  EXPECT_EQ(systemctl.calls(), "daemon-reload\nenable equipment-test.service\n");

  // A different executable path is used so that an overwritten file would differ from the first
  // text.
  auto again = service::InstallUnit(kConfig, "/opt/other/equipment-service", options);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->message, unit.string() + " already exists");
  EXPECT_EQ(ReadFile(unit), service::UnitText(kConfig, "/opt/app/equipment-service"));

  ASSERT_FALSE(service::RemoveUnit(kConfig, options));
  EXPECT_FALSE(std::filesystem::exists(unit));
  // The record runs from the start of the test, so it also shows that the refused second
  // installation called nothing.
  EXPECT_EQ(systemctl.calls(),
            "daemon-reload\nenable equipment-test.service\ndisable equipment-test.service\n"
            "daemon-reload\n");

  auto gone = service::RemoveUnit(kConfig, options);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->message, unit.string() + ": service is not installed");
}

TEST(SystemdUnit, FailuresOfSystemctlAndTheFolderAreErrors) {
  TempDir dir;
  // The second argument names the subcommand that fails; here daemon-reload passes and enable ends
  // with status 3.
  FakeSystemctl systemctl(dir, "enable");
  service::UnitOptions options{.unit_dir = dir.path().string(), .systemctl = systemctl.path()};
  auto err = service::InstallUnit(kConfig, "/opt/app/svc", options);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, systemctl.path() + " enable equipment-test.service: exit status 3");

  // The folder does not exist, so opening the unit file fails, and the message names the file with
  // the system's reason.
  auto missing = service::InstallUnit(kConfig, "/opt/app/svc",
                                      {.unit_dir = (dir.path() / "none").string(), .systemctl = systemctl.path()});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->message,
            "open " + (dir.path() / "none/equipment-test.service").string() + ": No such file or directory");

  auto no_command = service::RemoveUnit(
      kConfig, {.unit_dir = dir.path().string(), .systemctl = (dir.path() / "no-systemctl").string()});
  ASSERT_TRUE(no_command);
  // Only the part up to the colon is looked for; the reason after it is left open.
  EXPECT_NE(no_command->message.find("no-systemctl disable equipment-test.service: "), std::string::npos);
}

TEST(SystemdUnit, FolderAndCommandComeFromTheEnvironment) {
  ::unsetenv("EQUIPMENT_UNIT_DIR");
  ::setenv("EQUIPMENT_SYSTEMCTL", "", 1);
  // EQUIPMENT_SYSTEMCTL is set but empty and counts as absent, so both values are the defaults.
  auto defaults = service::UnitOptionsFromEnvironment();
  EXPECT_EQ(defaults.unit_dir, "/etc/systemd/system");
  EXPECT_EQ(defaults.systemctl, "systemctl");
  ::setenv("EQUIPMENT_UNIT_DIR", "/tmp/units", 1);
  ::setenv("EQUIPMENT_SYSTEMCTL", "/tmp/fake", 1);
  // The environment is read anew by each call. The variables belong to the whole process, so they
  // are removed afterwards to keep them from other tests.
  auto given = service::UnitOptionsFromEnvironment();
  EXPECT_EQ(given.unit_dir, "/tmp/units");
  EXPECT_EQ(given.systemctl, "/tmp/fake");
  ::unsetenv("EQUIPMENT_UNIT_DIR");
  ::unsetenv("EQUIPMENT_SYSTEMCTL");
}

}  // namespace
