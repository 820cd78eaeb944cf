/*
 * Runs the two inventory jobs, Pastures and PartClass, on a real database schema and compares the
 * rows they leave in inventory_temporary. SetUp rebuilds the schema from kFixture, and Snapshot
 * turns the rows into one-line texts that Expect's lists are matched against. Both jobs write to
 * the same table; a null partClassId marks the rows of Pastures. The failure test breaks chosen
 * statements and also checks the log file and standard output, while the last test drives both
 * jobs through the cron server's timer with times of its own.
 */
#include "reports/inventory/snapshot.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <stdexcept>

#include "db/test_schema.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "reports/inventory/cron_server.hpp"
#include "support/console_capture.hpp"
#include "support/testdb.hpp"

namespace {

// Stock and movements relative to the database's own month: bills of this month and of the next
// one count, bills of the month that has just ended do not.
const std::vector<std::string> kFixture = {
    "CREATE TABLE warehouse (id INT PRIMARY KEY, pastureId INT)",
    "CREATE TABLE parts (id INT PRIMARY KEY, categoryId2 INT)",
    "CREATE TABLE part_repertory (id INT AUTO_INCREMENT PRIMARY KEY, partId INT, locationId INT, reportery INT)",
    "CREATE TABLE bigpartlaid (id INT PRIMARY KEY, storageTime DATETIME)",
    "CREATE TABLE partlaid (id INT AUTO_INCREMENT PRIMARY KEY, bigId INT, partId INT, locationId INT, "
    "storageAmount INT)",
    "CREATE TABLE bigpartuse (id INT PRIMARY KEY, pastureId INT, receiveTime DATETIME)",
    "CREATE TABLE partuse (id INT AUTO_INCREMENT PRIMARY KEY, bigId INT, partId INT, checkoutNumber INT, "
    "quitNumber INT)",
    "CREATE TABLE inventory_temporary (id INT AUTO_INCREMENT PRIMARY KEY, currentInventory INT, pastureId INT, "
    "inventoryDate VARCHAR(7), partClassId INT, beginningInventoryRK INT DEFAULT 0, beginningInventoryCK INT "
    "DEFAULT 0, endInventoryCK INT DEFAULT 0, endInventoryRK INT DEFAULT 0)",
    "INSERT INTO warehouse VALUES (1, 10), (2, 20), (3, 10)",
    "INSERT INTO parts VALUES (100, 7), (101, 8), (102, 7)",
    // Part 999 is missing from parts; location 99 has no warehouse.
    "INSERT INTO part_repertory (partId, locationId, reportery) VALUES (100, 1, 5), (101, 1, 3), (102, 3, 2), "
    "(100, 2, 4), (999, 2, 7), (101, 99, 1)",
    "INSERT INTO bigpartlaid VALUES (1, NOW()), (2, NOW() + INTERVAL 1 MONTH), (3, NOW() - INTERVAL 1 MONTH)",
    "INSERT INTO partlaid (bigId, partId, locationId, storageAmount) VALUES (1, 100, 1, 2), (2, 101, 1, 5), "
    "(3, 100, 1, 100), (1, 999, 2, 9)",
    "INSERT INTO bigpartuse VALUES (1, 10, NOW()), (2, 20, NOW() + INTERVAL 1 MONTH), "
    "(3, 10, NOW() - INTERVAL 1 MONTH)",
    "INSERT INTO partuse (bigId, partId, checkoutNumber, quitNumber) VALUES (1, 100, 3, 1), (2, 100, 4, 0), "
    "(3, 100, 50, 0)",
};

class SnapshotTest : public ::testing::Test {
 protected:
  // The failure test calls this again for each case, so that a trigger or a renamed column of one
  // case does not reach the next.
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_inventory");
    testdb::FreshSchema(schema_, kFixture);
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    if (!engine) throw std::runtime_error(engine.error().message);
    engine_ = *engine;
    // The jobs stamp their rows with the month before the current one. Asking the database keeps
    // the expected month on the same clock and zone as the rows.
    month_ = Texts("SELECT DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')").at(0);
  }

  // Gives the first column of each row. std::get throws on a value that is not text, a NULL
  // included, so the queries have to select text.
  std::vector<std::string> Texts(const std::string& sql) {
    auto rs = engine_->Query(sql);
    if (!rs) throw std::runtime_error(rs.error().message);
    std::vector<std::string> out;
    for (const auto& row : rs->rows) out.push_back(std::get<std::string>(row.at(0)));
    return out;
  }

  // pasture class month current RK CK endCK endRK, by pasture and class.
  std::vector<std::string> Snapshot(const char* rows) {
    // CONCAT_WS skips NULL arguments, which would shift the later fields to the left; IFNULL keeps
    // their places. NULL sorts first, so the row without a pasture leads.
    return Texts(std::string("SELECT CONCAT_WS(' ', IFNULL(pastureId,'null'), IFNULL(partClassId,'null'), "
                             "inventoryDate, currentInventory, beginningInventoryRK, beginningInventoryCK, "
                             "endInventoryCK, endInventoryRK) FROM inventory_temporary WHERE ") +
                 rows + " ORDER BY pastureId, partClassId");
  }

  // The log file's lines without their place and time: "ERROR [items]".
  static std::vector<std::string> LogLines(const logtest::ProgramDir& dir) {
    std::istringstream in(logtest::ReadFile(dir.log_file()));
    // Matches a start such as "[ERROR][place]2024/01/02 03:04:05 ", of which "ERROR " is kept. A
    // line of another form stays whole, so it still counts and shows up in the comparison.
    static const std::regex prefix(R"(^\[(INFO|ERROR)\]\[[^\]]*\]\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      lines.push_back(std::regex_search(line, m, prefix) ? m[1].str() + " " + m.suffix().str() : line);
    }
    return lines;
  }

  std::vector<std::string> Expect(std::vector<std::string> rows) {
    // Replaces the first 'M' of each row with month_. A row without an 'M' makes replace throw, as
    // find then returns npos.
    for (auto& r : rows) r.replace(r.find('M'), 1, month_);
    return rows;
  }

  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  std::string month_;
};

TEST_F(SnapshotTest, PasturesWritesOneRowPerPastureWithItsSums) {
  ASSERT_TRUE(reports::inventory::Pastures(*engine_));
  // Pasture 10 owns warehouses 1 and 3: stock 5 + 3 + 2 = 10, receipts 2 + 5 = 7, issues 3 - 1 =
  // 2. The end columns take next month's bills alone, hence 0 issued and 5 received. Pasture 20
  // has 4 + 7 = 11 in stock, 9 received, and 4 issued on a bill of next month, so the 4 stands in
  // both issue columns.
  EXPECT_EQ(Snapshot("partClassId IS NULL"), Expect({"null null M 1 0 0 0 0",  // no warehouse: never updated
                                                     "10 null M 10 7 2 0 5", "20 null M 11 9 4 4 0"}));
  // A second run adds rows and its updates change the earlier ones too.
  ASSERT_TRUE(reports::inventory::Pastures(*engine_));
  // Both rows show 7 receipts and not 14: an update sets the sum and does not add to it.
  EXPECT_EQ(Snapshot("partClassId IS NULL AND pastureId = 10"),
            Expect({"10 null M 10 7 2 0 5", "10 null M 10 7 2 0 5"}));
}

TEST_F(SnapshotTest, PartClassLeavesOutPartsMissingFromParts) {
  // Pasture 10 splits into class 7 with 5 + 2 = 7 in stock and class 8 with 3. At pasture 20, part
  // 999 has no class, so its stock of 7 and its receipt of 9 drop out and 4 and 0 remain.
  ASSERT_TRUE(reports::inventory::PartClass(*engine_));
  EXPECT_EQ(Snapshot("partClassId IS NOT NULL"),
            Expect({"null 8 M 1 0 0 0 0", "10 7 M 7 2 2 0 0", "10 8 M 3 5 0 0 5", "20 7 M 4 0 4 4 0"}));
}

// A failing statement is passed over: the run goes on and what succeeded is committed. Pastures
// logs the last statement's failure alone; PartClass prints only its query 5's, on standard output.
TEST_F(SnapshotTest, AFailingStatementLosesOnlyItsOwnRows) {
  // Ends at the opening quote, because the server goes on with the name of the clause; the checks
  // compare starts only.
  const std::string kUnknownColumn = "Error 1054: Unknown column 'storageAmount' in '";
  struct Case {
    const char* name;
    // Run on the fresh schema before the jobs, to make chosen statements of theirs fail.
    std::vector<std::string> statements;
    std::vector<std::string> pastures, part_classes;
    std::vector<std::string> log;  // the starts of the log file's lines
    bool printed;                  // PartClass printed its query 5's failure
  };
  // Columns whose query or update fails keep the table's default 0 while the others are filled.
  // The "refused endRK" trigger fires only where the value changes: pasture 10 stays at 0 instead
  // of 5, and pasture 20 has no receipts of next month to lose.
  const std::vector<Case> cases = {
      {"an insert of Pastures refused",
       {"CREATE TRIGGER refuse BEFORE INSERT ON inventory_temporary FOR EACH ROW IF NEW.pastureId = 20 AND "
        "NEW.partClassId IS NULL THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused 20'; END IF"},
       {"null null M 1 0 0 0 0", "10 null M 10 7 2 0 5"},  // the last update succeeded: nothing logged
       {"null 8 M 1 0 0 0 0", "10 7 M 7 2 2 0 0", "10 8 M 3 5 0 0 5", "20 7 M 4 0 4 4 0"},
       {},
       false},
      {"an insert of PartClass refused",
       {"CREATE TRIGGER refuse BEFORE INSERT ON inventory_temporary FOR EACH ROW IF NEW.partClassId = 8 AND "
        "NEW.pastureId = 10 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused 10/8'; END IF"},
       {"null null M 1 0 0 0 0", "10 null M 10 7 2 0 5", "20 null M 11 9 4 4 0"},
       {"null 8 M 1 0 0 0 0", "10 7 M 7 2 2 0 0", "20 7 M 4 0 4 4 0"},
       {},
       false},
      {"the last update refused",
       {"CREATE TRIGGER refuse BEFORE UPDATE ON inventory_temporary FOR EACH ROW IF NEW.endInventoryRK <> "
        "OLD.endInventoryRK THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused endRK'; END IF"},
       {"null null M 1 0 0 0 0", "10 null M 10 7 2 0 0", "20 null M 11 9 4 4 0"},
       {"null 8 M 1 0 0 0 0", "10 7 M 7 2 2 0 0", "10 8 M 3 5 0 0 0", "20 7 M 4 0 4 4 0"},
       {"ERROR [查询当前的不同牧场的库存__error: Error 1644: refused endRK]"},  // the last statement's
       false},
      {"the receipt queries fail",  // queries 2 and 5 of both jobs
       {"ALTER TABLE partlaid RENAME COLUMN storageAmount TO amount"},
       {"null null M 1 0 0 0 0", "10 null M 10 0 2 0 0", "20 null M 11 0 4 4 0"},
       {"null 8 M 1 0 0 0 0", "10 7 M 7 0 2 0 0", "10 8 M 3 0 0 0 0", "20 7 M 4 0 4 4 0"},
       {},  // the writes after query 5 succeeded
       true},
      {"every query fails",  // no write runs: Pastures logs query 5's failure
       {"ALTER TABLE part_repertory RENAME COLUMN reportery TO stock",
        "ALTER TABLE partlaid RENAME COLUMN storageAmount TO amount", "DROP TABLE bigpartuse"},
       {},
       {},
       {std::string("ERROR [查询当前的不同牧场的库存__error: ") + kUnknownColumn},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory for each case gives each a log file of its own, so the line count below covers
    // this case alone.
    logtest::ProgramDir dir;
    ASSERT_EQ(logging::Open(dir.log_files()), std::nullopt);
    SetUp();
    // Has to follow SetUp, which would otherwise rebuild the tables and undo the change.
    testdb::Run(schema_, c.statements);
    testsupport::ConsoleCapture console(false);
    const bool pastures = reports::inventory::Pastures(*engine_);
    const bool part_classes = reports::inventory::PartClass(*engine_);
    // The capture ends before the first expectation, so that failure messages reach the real
    // console and do not mix with the jobs' output.
    const std::string out = console.Take().out;
    // Both jobs report success even in the case where every query fails.
    EXPECT_TRUE(pastures);
    EXPECT_TRUE(part_classes);
    EXPECT_EQ(Snapshot("partClassId IS NULL"), Expect(c.pastures));
    EXPECT_EQ(Snapshot("partClassId IS NOT NULL"), Expect(c.part_classes));
    const auto log = LogLines(dir);
    // Stops here on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(log.size(), c.log.size()) << (log.empty() ? "" : log[0]);
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_TRUE(log[i].starts_with(c.log[i])) << log[i];
    if (c.printed) {  // query 5's failure, one line
      EXPECT_TRUE(out.starts_with(kUnknownColumn)) << out;
      // The first newline is also the last character, so exactly one line was printed.
      EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(SnapshotTest, CronServerRunsBothJobsOnTheFirstOfTheMonth) {
  // 00:59 UTC on the first of January, one minute before the first job is due. The zone is passed
  // in, so the host's own does not matter.
  const auto start = date::sys_days{date::year{2022} / 1 / 1} + std::chrono::minutes{59};
  clocks::FakeClock clock(start);
  reports::inventory::CronServer server(engine_, clock, date::locate_zone("Etc/UTC"));
  auto& timer = server.timer();
  EXPECT_EQ(timer.NextDue(), start + std::chrono::minutes{1});
  EXPECT_EQ(timer.RunDue(start + std::chrono::minutes{1}), 1u);
  timer.Drain();
  // Pastures ran at 01:00 and wrote three rows: pastures 10 and 20 and the one without a
  // warehouse. PartClass follows at 01:01 with four more, which makes seven.
  EXPECT_EQ(Snapshot("TRUE").size(), 3u);
  EXPECT_EQ(timer.RunDue(start + std::chrono::minutes{2}), 1u);
  timer.Drain();
  EXPECT_EQ(Snapshot("TRUE").size(), 7u);
  EXPECT_EQ(timer.NextDue(), date::sys_days{date::year{2022} / 2 / 1} + std::chrono::hours{1});
}

}  // namespace
