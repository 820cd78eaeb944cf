/*
 * Checks how database error texts are replaced by the wording in the err_msg table and how unknown
 * texts are recorded there. Each test starts from three seeded rows. A recording may still be
 * running when geterrmsg returns, so WaitRecordings has to come before the table is read or
 * changed.
 */
#include "db/errmsg.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "db/fixture.hpp"
#include "db/query.hpp"

namespace {

class ErrMsg : public restful_test::DbTest {
 protected:
  void SetUp() override {
    Open(
        {"CREATE TABLE err_msg (id INT AUTO_INCREMENT PRIMARY KEY, err VARCHAR(500) NOT NULL, msg VARCHAR(500), "
         "UNIQUE KEY uk_err (err)) DEFAULT CHARSET = utf8mb4",
         "INSERT INTO err_msg (err, msg) VALUES ('Error 1146: Table ''x'' doesn''t exist', '表不存在'), "
         "('Duplicate entry :uk_code''', '编码重复'), ('blank', '')"});
  }
  db::ErrorTexts& errors() { return statements().errors(); }
  // The recorded rows (err, msg), in id order.
  std::vector<std::pair<std::string, std::string>> Recorded() {
    errors().WaitRecordings();
    // The seeded rows have the ids 1 to 3, so larger ids belong to recorded texts.
    auto rs = engine_->Query("SELECT err, msg FROM err_msg WHERE id > 3 ORDER BY id");
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& r : rs->rows) out.emplace_back(std::get<std::string>(r[0]), std::get<std::string>(r[1]));
    return out;
  }
};

TEST_F(ErrMsg, Translations) {
  // A duplicate entry is looked up without its value: "Error 1062: Duplicate entry 'A1' for key
  // 'uk_code'" becomes "Duplicate entry :uk_code'", so one row serves all values. If the key name
  // is empty or missing, the text stays whole. The empty msg of 'blank' counts as a translation.
  struct Case {
    const char* text;
    const char* shown;
    bool recorded;
  } cases[] = {
      {"", "", false},
      {"电表不存在", "电表不存在", false},
      {"Error 1146: Table 'x' doesn't exist", "表不存在", false},
      {"Error 1062: Duplicate entry 'A1' for key 'uk_code'", "编码重复", false},
      {"blank", "", false},
      {"Error 1062: Duplicate entry '7' for key 'PRIMARY'", "Duplicate entry :PRIMARY'", true},
      {"Duplicate entry without the key part", "Duplicate entry without the key part", true},
      {"Error 1062: Duplicate entry '7' for key ''", "Error 1062: Duplicate entry '7' for key ''", true},
      {"Error 1062: Duplicate entry '8' for key '", "Error 1062: Duplicate entry '8' for key '", true},
      {"E电表", "E电表", true},
      {"\xff\xfe bad first byte", "\xff\xfe bad first byte", false},  // not storable as utf8mb4
  };
  std::vector<std::pair<std::string, std::string>> want;
  for (const auto& c : cases) {
    EXPECT_EQ(errors().geterrmsg(c.text), c.shown) << c.text;
    // A new row carries the shown text as both err and msg.
    if (c.recorded) want.emplace_back(c.shown, c.shown);
    // Waiting in each turn keeps the ids in the order of the cases.
    errors().WaitRecordings();
  }
  EXPECT_EQ(Recorded(), want);
}

TEST_F(ErrMsg, RecordedTextTakesTheAdministratorsWordingAfterwards) {
  EXPECT_EQ(errors().geterrmsg("Error 1048: Column 'v' cannot be null"), "Error 1048: Column 'v' cannot be null");
  errors().WaitRecordings();
  Admin({"UPDATE err_msg SET msg = '值不能为空' WHERE err = 'Error 1048: Column ''v'' cannot be null'"});
  EXPECT_EQ(errors().geterrmsg("Error 1048: Column 'v' cannot be null"), "值不能为空");
}

TEST_F(ErrMsg, UnknownTextIsRecordedOnceUnderConcurrentCallers) {
  const std::string text = "Error 1364: Field 'x' doesn't have a default value";
  std::string a, b;
  std::thread t1([&] { a = errors().geterrmsg(text); });
  std::thread t2([&] { b = errors().geterrmsg(text); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, text);
  EXPECT_EQ(b, text);
  EXPECT_EQ(Recorded(), (std::vector<std::pair<std::string, std::string>>{{text, text}}));
}

TEST_F(ErrMsg, FailingLookupOrRecordingGivesTheTextItself) {
  // 609 characters, while the err column takes 500.
  const std::string long_text = "Error 1: " + std::string(600, 'x');
  EXPECT_EQ(errors().geterrmsg(long_text), long_text);  // too long for the err column: not recorded
  EXPECT_TRUE(Recorded().empty());
  Admin({"DROP TABLE err_msg"});
  // The shortened form is given even though the lookup fails, since it is made from the text and
  // not from the table.
  EXPECT_EQ(errors().geterrmsg("Error 1062: Duplicate entry '1' for key 'PRIMARY'"), "Duplicate entry :PRIMARY'");
}

}  // namespace
