/*
 * Builds the surroundings the job tests share and reads back what the jobs left in the database
 * and the log. Set-up copies the demo tables into the test's own schema, opens the log, points the
 * settings at the fake server and only then creates the jobs object. Log lines are normalised so
 * that tests can compare them exactly, whatever the time or the schema's name.
 */
#include "chat/jobs_fixture.hpp"

#include <cctype>
#include <regex>
#include <sstream>

#include "db/value_text.hpp"
#include "logging/setup.hpp"
#include "support/testdb.hpp"

namespace wxwork_test {
namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, and the bytes of UTF-8 text can be negative as char,
  // hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void JobsTest::SetUp() {
  Open({});
  // LIKE copies a table's structure but not its rows, so the tables start empty. Only apisql is
  // then filled, with the two poll statements.
  const std::string demo = "`" + testdb::Options().database + "`.";
  std::vector<std::string> copies;
  for (const char* table : {"apisql", "wxworkuser", "wxworkmsg", "parts", "user", "role", "user_role"})
    copies.push_back(std::string("CREATE TABLE `") + table + "` LIKE " + demo + "`" + table + "`");
  copies.push_back("INSERT INTO apisql (sqlname, sqlstr, params, enable) SELECT sqlname, sqlstr, params, enable FROM " +
                   demo + "apisql WHERE sqlname IN ('getWXworkMsg', 'updateWXworkMsg')");
  Admin(copies);
  ASSERT_EQ(logging::Open(dir_.log_files()), std::nullopt);
  settings_.WXworkUrl = chat_.base_url();
  settings_.WXworkCorpid = kCorpid;
  settings_.WXworkSecret = kSecret;
  settings_.WXworkAgentid = "1000002";
  cron_ = std::make_unique<chat::CronWXwork>(settings_, engine_, clock_, chat::NewClient(settings_, clock_));
}

void JobsTest::TearDown() {
  // The jobs object was given the engine, so it is destroyed before the base fixture takes its
  // database down.
  cron_.reset();
  DbTest::TearDown();
}

std::vector<std::vector<std::string>> JobsTest::Select(const std::string& sql) {
  auto rs = Session().Query(sql);
  // An exception fails the running test at once, so a broken query can't pass for an empty result.
  if (!rs.ok()) throw std::runtime_error(rs.error().message);
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : rs->rows) {
    std::vector<std::string> cells;
    for (const auto& cell : row) cells.push_back(db_driver::IsNull(cell) ? "NULL" : db::CellText(cell));
    rows.push_back(cells);
  }
  return rows;
}

std::vector<std::string> JobsTest::LogLines() {
  std::istringstream in(logtest::ReadFile(dir_.log_file()));
  static const std::regex prefix(R"(^\[(INFO|ERROR)\]\[[^\]]*\]\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    // "[ERROR][x]2026/03/05 12:00:00 [items]" becomes "ERROR [items]". A line without that prefix
    // is kept whole.
    std::string text = std::regex_search(line, m, prefix) ? m[1].str() + " " + m.suffix().str() : line;
    // The search ignores case because the server may report the name in another case. Lower keeps
    // the byte length, so the position found also fits the original text. The loop ends only if
    // the schema's name does not itself occur in "SCHEMA".
    for (std::size_t at; !schema_.empty() && (at = Lower(text).find(Lower(schema_))) != std::string::npos;)
      text.replace(at, schema_.size(), "SCHEMA");
    lines.push_back(text);
  }
  return lines;
}

void JobsTest::ExpectNothingSecret() {
  // Console text is covered only for code run through Captured, and only for its latest run.
  std::string all = logtest::ReadFile(dir_.log_file()) + out_ + err_;
  EXPECT_EQ(all.find(kSecret), std::string::npos) << all;
  for (const auto& token : chat_.issued()) EXPECT_EQ(all.find(token), std::string::npos) << all;
}

}  // namespace wxwork_test
