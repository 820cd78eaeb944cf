// Fingerprints, readings and the locator against the test database.
#include "positioning/fingerprints.hpp"

#include <gtest/gtest.h>

#include "db/fixture.hpp"
#include "db/query.hpp"
#include "positioning/frames.hpp"
#include "positioning/pty.hpp"

namespace {

using Json = nlohmann::json;
using Pairs = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// The unique keys matter to the tests: saving a position or a reading again must meet the existing
// row instead of adding a second one. The default of barid supplies the 1 expected in the stored
// row.
const std::vector<std::string> kSchema = {
    "CREATE TABLE cps_m (id INT AUTO_INCREMENT PRIMARY KEY, barid INT NOT NULL DEFAULT 1, x INT NOT NULL,"
    " y INT NOT NULL, UNIQUE KEY uk_xy (x, y))",
    "CREATE TABLE cps_d (pid INT NOT NULL, beaconid INT NOT NULL, rssi INT NOT NULL,"
    " UNIQUE KEY uk_pid_beacon (pid, beaconid))",
    "CREATE TABLE cps_point (tagid INT NOT NULL, beaconid INT NOT NULL, rssi INT NOT NULL,"
    " UNIQUE KEY uk_tag_beacon (tagid, beaconid))",
};

// Builds a tag's reply from beacon and rssi pairs, as the hex text that the functions under test
// take.
std::string Frame(std::uint32_t tag, const Pairs& pairs) { return positioning::HexText(commtest::Reply(tag, pairs)); }

// A frame with the given length byte, zero-filled to its length.
std::string FrameOfLength(std::uint8_t length) {
  // A whole frame is 4 bytes longer than its length byte says: the two header bytes, the length
  // byte itself and one closing byte. Length 5 thus gives 9 bytes.
  std::vector<std::uint8_t> f(length + 4u, 0);
  f[0] = 0x55;
  f[1] = 0xAA;
  f[2] = length;
  return positioning::HexText(f);
}

// Gives each test the tables above and holds back console output, which is shown only when the
// test has failed.
class Fingerprints : public restful_test::DbTest {
 protected:
  void SetUp() override {
    Open(kSchema);
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    // Failures were written into the captured console too.
    const auto console = ::testing::internal::GetCapturedStdout();
    if (HasFailure()) ADD_FAILURE() << "console:\n" << console;
    // Comes last, after the capture has ended, so whatever the base class prints is not swallowed.
    DbTest::TearDown();
  }
  // Reads rows back through the engine as JSON. A query without rows gives null rather than an
  // empty array, which is why tests compare with nullptr; a failed query also returns null but is
  // reported here first.
  Json Rows(const std::string& sql) {
    auto page = db::QueryByMap(*engine_, sql, 0, 0, {});
    EXPECT_TRUE(page.ok()) << page.error().message;
    return page.ok() ? (*page)["list"] : Json();
  }
};

TEST_F(Fingerprints, StoresAPositionAndOverwritesItsRssi) {
  auto saved = positioning::saveData(*engine_, Frame(0x0A0B0C, {{10, 64}}), 3, 4);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(*saved, "成功保存");
  // The same position again: beacon 10 must change from 64 to 60 and beacon 11 be added, both
  // under the one position with id 1.
  saved = positioning::saveData(*engine_, Frame(0x0A0B0C, {{10, 60}, {11, 200}}), 3, 4);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(Rows("SELECT id, barid, x, y FROM cps_m"), Json::parse(R"([{"id":1,"barid":1,"x":3,"y":4}])"));
  EXPECT_EQ(Rows("SELECT pid, beaconid, rssi FROM cps_d ORDER BY beaconid"),
            Json::parse(R"([{"pid":1,"beaconid":10,"rssi":60},{"pid":1,"beaconid":11,"rssi":200}])"));
}

TEST_F(Fingerprints, FramesWithoutPairsAndRefusedFrames) {
  // Length byte 5 or 6: no pair; the position row is still written.
  for (std::uint8_t length : {5, 6}) {
    // Both lengths save to position 3,4, so the two passes must leave a single row.
    auto saved = positioning::saveData(*engine_, FrameOfLength(length), 3, 4);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_EQ(*saved, "没有收到数据");
    auto located = positioning::savePointData(*engine_, FrameOfLength(length), 3);
    ASSERT_TRUE(located.ok()) << located.error().message;
    EXPECT_EQ(*located, Json("没有收到数据"));
  }
  EXPECT_EQ(Rows("SELECT x, y FROM cps_m").size(), 1u);
  // Refused before anything is written: short frames, text that is no whole frame.
  for (const std::string& bad : {FrameOfLength(3), FrameOfLength(0), std::string("55aa05"), std::string("zz"),
                                 Frame(1, {{1, 1}}).substr(2), Frame(1, {{1, 1}}) + "00"}) {
    // Position 8,8 is used for refused frames only, so a row found there afterwards could only
    // come from one of them. The list includes a frame lacking its first byte and one with a byte
    // too many.
    EXPECT_FALSE(positioning::saveData(*engine_, bad, 8, 8).ok()) << bad;
    EXPECT_FALSE(positioning::savePointData(*engine_, bad, 1).ok()) << bad;
  }
  EXPECT_EQ(Rows("SELECT x FROM cps_m WHERE x = 8"), nullptr);
  EXPECT_EQ(Rows("SELECT * FROM cps_d"), nullptr);
  EXPECT_EQ(Rows("SELECT * FROM cps_point"), nullptr);
}

TEST_F(Fingerprints, AFailedPairLeavesNoPositionBehind) {
  // Without this table the readings can't be stored, so the save fails partway. The position row
  // must then be gone as well, which requires both writes to share one transaction.
  Admin({"DROP TABLE cps_d"});
  auto saved = positioning::saveData(*engine_, Frame(1, {{1, 50}}), 5, 6);
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().message.find("cps_d"), std::string::npos) << saved.error().message;
  EXPECT_EQ(Rows("SELECT x FROM cps_m"), nullptr);
}

TEST_F(Fingerprints, LocatesFromTheClosestPositions) {
  ASSERT_TRUE(positioning::saveData(*engine_, Frame(0, {{1, 50}, {2, 60}}), 10, 20).ok());  // A
  ASSERT_TRUE(positioning::saveData(*engine_, Frame(0, {{1, 70}}), 30, 20).ok());           // B
  const std::string tag = Frame(0x010203, {{1, 52}, {2, 61}});                              // A scores 3, B 18
  // The score adds up the rssi differences over shared beacons: A has |52-50| + |61-60| = 3, B has
  // |52-70| = 18. Limit 1 keeps A alone; limit 2 averages x to (10+30)/2 = 20.
  const struct {
    std::int64_t limit;
    const char* list;
  } cases[] = {
      {1, R"([{"X":"10.0000","Y":"20.0000"}])"},
      {2, R"([{"X":"20.0000","Y":"20.0000"}])"},
      {0, R"([{}])"},  // null averages: the row object leaves NULL columns out
  };
  for (const auto& c : cases) {
    auto located = positioning::savePointData(*engine_, tag, c.limit);
    ASSERT_TRUE(located.ok()) << located.error().message;
    EXPECT_EQ((*located)["list"], Json::parse(c.list)) << c.limit;
    // An average is always one row, even over no positions, so the total stays 1 for limit 0 too.
    EXPECT_EQ((*located)["total"], 1);
    EXPECT_EQ((*located)["pageSize"], 0);
  }
  // Three calls stored the same readings, yet each beacon has one row. The tag id 0x010203 is
  // 1*65536 + 2*256 + 3 = 66051.
  EXPECT_EQ(Rows("SELECT tagid, beaconid, rssi FROM cps_point ORDER BY beaconid"),
            Json::parse(R"([{"tagid":66051,"beaconid":1,"rssi":52},{"tagid":66051,"beaconid":2,"rssi":61}])"));

  // Beacon 99 occurs in no fingerprint, so nothing can be scored; the answer is still a success
  // with one row of null averages.
  auto stranger = positioning::savePointData(*engine_, Frame(9, {{99, 40}}), 3);
  ASSERT_TRUE(stranger.ok()) << stranger.error().message;
  EXPECT_EQ((*stranger)["list"], Json::parse(R"([{}])"));
  EXPECT_EQ((*stranger)["total"], 1);
}

}  // namespace
