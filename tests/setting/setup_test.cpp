/*
 * Writes conf/app.ini into a temporary directory, runs setting::Load on it and checks the loaded
 * records or the error message. The directory is passed with its trailing slash, which the
 * expected paths and messages build on.
 */
#include "setting/setup.hpp"

#include <gtest/gtest.h>

#include "setting/tempdir.hpp"

namespace {

using testing_support::TempDir;

TEST(SettingLoad, AppliesTheLoadingSteps) {
  TempDir dir;
  dir.write("conf/app.ini",
            "[app]\nImageMaxSize = 2\n[server]\nCrtPath = conf/server.crt\nReadTimeout = 30\nWriteTimeout = 60\n"
            "[database]\nShowSqllog = yes\nShowGetSqllog = nonsense\n");
  auto loaded = setting::Load(dir.dir());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded->current_path, dir.dir());
  // ImageMaxSize is written in megabytes and loaded in bytes: 2 * 1048576.
  EXPECT_EQ(loaded->app.ImageMaxSize, 2097152);
  EXPECT_EQ(loaded->server.CrtPath, dir.dir() + "conf/server.crt");
  // KeyPath has no key in the file, so the base directory put before an empty text is all that is
  // left.
  EXPECT_EQ(loaded->server.KeyPath, dir.dir());
  EXPECT_EQ(loaded->server.ReadTimeout, std::chrono::seconds(30));
  EXPECT_EQ(loaded->server.WriteTimeout, std::chrono::seconds(60));
  EXPECT_TRUE(loaded->database.ShowSqllog);
  // A word that is no boolean does not fail the loading; the field stays false.
  EXPECT_FALSE(loaded->database.ShowGetSqllog);
  EXPECT_FALSE(loaded->database.CacheApiSql);
}

TEST(SettingLoad, HugeImageSizeDoesNotWrap) {
  TempDir dir;
  // Times 1048576 this is about 9.4e21, past the signed 64-bit maximum of about 9.2e18, so the
  // result has to stop at that maximum.
  dir.write("conf/app.ini", "[app]\nImageMaxSize = 9000000000000000\n");
  auto loaded = setting::Load(dir.dir());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->app.ImageMaxSize, std::numeric_limits<std::int64_t>::max());
}

TEST(SettingLoad, FailuresCarryTheFullMessage) {
  TempDir dir;
  auto missing = setting::Load(dir.dir());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "setting.Setup, fail to parse 'conf/app.ini': open " + dir.dir() +
                                         "conf/app.ini: No such file or directory");
  dir.write("conf/app.ini", "[server]\nHttpPort 8080\n");
  auto bad = setting::Load(dir.dir());
  ASSERT_FALSE(bad.ok());
  // Searching backwards from position 0 can match at the start only, so this compares the prefix
  // and leaves the parser's own wording open.
  EXPECT_EQ(bad.error().message.rfind("setting.Setup, fail to parse 'conf/app.ini': line 2: ", 0), 0u)
      << bad.error().message;
  dir.write("conf/app.ini", "[server\n");
  auto unclosed = setting::Load(dir.dir());
  ASSERT_FALSE(unclosed.ok());
  EXPECT_EQ(unclosed.error().message.rfind("setting.Setup, fail to parse 'conf/app.ini': line 1: ", 0), 0u)
      << unclosed.error().message;
}

TEST(SettingLoad, ReturnsTheLoadedRecords) {
  TempDir dir;
  dir.write("conf/app.ini", "[server]\nHttpPort = 8181\n[comm]\nPortName = /dev/ttyUSB0\n");
  auto loaded = setting::Load(dir.dir());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded->current_path, dir.dir());
  EXPECT_EQ(loaded->server.HttpPort, 8181);
  EXPECT_EQ(loaded->comm.PortName, "/dev/ttyUSB0");
}

}  // namespace
