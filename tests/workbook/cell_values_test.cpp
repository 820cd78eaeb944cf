// One table of awkward texts through every workbook road: the statement export (inline cells of
// its own writer) and the indicator workbooks and the equipment export (shared strings of
// workbook::BookWriter), each read back by openpyxl and by LibreOffice, cell by cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_api/xlsx.hpp"
#include "indicator/equipment_export.hpp"
#include "indicator/group_workbook.hpp"
#include "indicator/indicator_fixture.hpp"
#include "indicator/xlsx_xml.hpp"
#include "support/testdb.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/read_back.hpp"

namespace {

using Json = nlohmann::json;

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kCow = "\xF0\x9F\x90\x84";  // U+1F404: two UTF-16 units
const std::string kFffd = "\xEF\xBF\xBD";

struct Value {
  const char* what;
  std::string bytes;         // as the database holds it
  std::string read = {};     // as LibreOffice reads it back; empty: the bytes
  std::string written = {};  // its _xHHHH_ form, as openpyxl shows an inline cell; empty: read
  bool too_long = false;     // past a cell's 32 767 UTF-16 units: cut by the export, left out elsewhere
};

const std::vector<Value>& Values() {
  static const std::vector<Value> values = {
      {"text", "南山牧场 #1"},
      {"spaces", "  lead and trail  "},
      {"XML metacharacters", "a<b>&c\"d'e]]>"},
      {"formula-like", "=SUM(A1:A2)"},
      {"number-like", "0012"},
      {"emoji", kCow + " cow"},
      {"controls",
       "a\x01"
       "b\x1F"
       "c",
       "", "a_x0001_b_x001F_c"},
      {"carriage return", "a\rb", "", "a_x000D_b"},
      {"tab and line feed", "a\tb\nc"},
      {"NUL", std::string("nul\0byte", 8), "", "nul_x0000_byte"},
      {"U+FFFE",
       "a\xEF\xBF\xBE"
       "b",
       "", "a_xFFFE_b"},
      {"U+FFFF",
       "a\xEF\xBF\xBF"
       "b",
       "", "a_xFFFF_b"},
      {"a BIT(8) 0x81", "\x81", kFffd},
      {"VARBINARY FF FE", "\xFF\xFE", kFffd + kFffd},
      {"the surrogate ED A0 80", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"literal _x000D_", "_x000D_", "", "_x005F_x000D_"},
      {"literal _x005F_", "_x005F_", "", "_x005F_x005F_"},
      {"literal a_x0009_b", "a_x0009_b", "", "a_x005F_x0009_b"},
      {"literal escapes one after another", "_x0041_x0042_", "", "_x005F_x0041_x005F_x0042_"},
      {"32767 x", std::string(32767, 'x')},
      {"32765 x then an emoji", std::string(32765, 'x') + kCow},
      {"32766 x then an emoji", std::string(32766, 'x') + kCow, std::string(32766, 'x'), "", true},
      {"20000 emoji", Repeat(kCow, 20000), Repeat(kCow, 16383), "", true},
      // Within a cell's bound, but written in more characters than the workbook writer takes in
      // one string.
      {"32767 controls", std::string(32767, '\x01'), "", Repeat("_x0001_", 32767)},
      {"32767 NULs", std::string(32767, '\0'), "", Repeat("_x0000_", 32767)},
      {"32767 U+FFFF", Repeat("\xEF\xBF\xBF", 32767), "", Repeat("_xFFFF_", 32767)},
      {"4681 literal _x0041_", Repeat("_x0041_", 4681), "", Repeat("_x005F_x0041_", 4681)},
      {"emoji and controls, 32767 units", Repeat(kCow, 10922) + std::string(10923, '\x01'), "",
       Repeat(kCow, 10922) + Repeat("_x0001_", 10923)},
      {"emoji and controls, 32768 units", Repeat(kCow, 10922) + std::string(10924, '\x01'),
       Repeat(kCow, 10922) + std::string(10923, '\x01'), Repeat(kCow, 10922) + Repeat("_x0001_", 10923), true},
  };
  return values;
}

std::string Read(const Value& v) { return v.read.empty() ? v.bytes : v.read; }
std::string Written(const Value& v) { return v.written.empty() ? Read(v) : v.written; }

// openpyxl 3.0.9 decodes no _xHHHH_ form; of a shared string it drops every "x005F_".
std::string SharedAsOpenpyxlShows(const Value& v) {
  std::string s = Written(v);
  for (std::size_t at; (at = s.find("x005F_")) != std::string::npos;) s.erase(at, 6);
  return s;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out + "'";
}

// The cell of a reader's rows (from 0), or null past their end.
Json Cell(const Json& read, std::size_t row, std::size_t col) {
  const auto& rows = read["rows"];
  if (row >= rows.size() || col >= rows[row].size()) return nullptr;
  return rows[row][col];
}

// Both readers read every workbook; else the first failure, with the reader's message.
testing::AssertionResult BothReadersRead(const Json& read, const std::vector<std::filesystem::path>& paths) {
  if (!read.is_object() || read.contains("error")) return testing::AssertionFailure() << "workbook readers: " << read;
  for (const auto& path : paths) {
    const auto found = read.find(path.string());
    if (found == read.end()) return testing::AssertionFailure() << path << ": not read";
    for (const char* reader : {"openpyxl", "libreoffice"}) {
      const auto got = found->find(reader);
      if (got == found->end() || !got->contains("rows"))
        return testing::AssertionFailure() << path << ", " << reader << ": " << (got == found->end() ? Json() : *got);
    }
  }
  return testing::AssertionSuccess();
}

// The table's values read down one column, from a row, a value every `step` rows. Values too
// long for a cell are expected blank unless `cut`.
void ExpectValuesDown(const Json& read, const char* road, std::size_t first_row, std::size_t step, std::size_t col,
                      bool shared, bool cut) {
  for (std::size_t i = 0; i < Values().size(); ++i) {
    const auto& v = Values()[i];
    const std::size_t row = first_row + i * step;
    const bool blank = v.too_long && !cut;
    const Json py = blank ? Json(nullptr) : Json(shared ? SharedAsOpenpyxlShows(v) : Written(v));
    const Json office = blank ? Json("") : Json(Read(v));
    EXPECT_EQ(Cell(read["openpyxl"], row, col), py) << road << ", openpyxl: " << v.what;
    EXPECT_EQ(Cell(read["libreoffice"], row, col), office) << road << ", LibreOffice: " << v.what;
  }
}

class CellValuesTest : public indicator_test::IndicatorTest {
 protected:
  void SetUp() override {
    IndicatorTest::SetUp();
    std::vector<std::string> sql = {"CREATE TABLE vals (seq INT PRIMARY KEY, v LONGBLOB, bits BIT(8))",
                                    "ALTER TABLE pasture MODIFY name LONGBLOB", "DELETE FROM pasture"};
    for (std::size_t i = 0; i < Values().size(); ++i) {
      const std::string seq = std::to_string(i), bytes = Hex(Values()[i].bytes);
      sql.push_back("INSERT INTO vals VALUES (" + seq + ", " + bytes + ", " + (i == 0 ? "b'10000001'" : "NULL") + ")");
      sql.push_back("INSERT INTO pasture VALUES (" + std::to_string(100 + i) + ", " + bytes + ", 0, " + seq + ")");
    }
    // The equipment export's statements: the whole-plant sheet's rows name the values as
    // pastures, their budget the value's place; every other statement gives no row.
    for (const char* name :
         {"getChooseEqMonthBudgetListSumAll", "getChooseMonthWX", "getChooseElectricityPrice", "getChooseMonthiolPrice",
          "getChooseWaterPrice", "getChooseMonthElectricity", "getChooseMonthWater", "getChooseMonthOilT",
          "getChooseMonthWXDepartment", "getChooseWaterPriceDepartment", "getChooseElectricityPriceDepartment",
          "getChooseMonthiolPriceDepartment", "getChooseMonthWaterDepartment", "getChooseMonthElectricityDepartment",
          "getChooseMonthOilTDepartment"}) {
      const bool plant = std::string(name) == "getChooseEqMonthBudgetListSumAll";
      sql.push_back(std::string("INSERT INTO apisql (sqlname, sqlstr, params) VALUES ('") + name + "', '" +
                    (plant ? "select v as pastureName, seq as monthBudget from vals order by seq"
                           : "select v as pastureName from vals where seq < 0") +
                    "', '')");
    }
    testdb::Run(schema_, sql);
  }
};

TEST_F(CellValuesTest, EveryRoadWritesEveryValueSoThatBothReadersGiveItBack) {
  auto exported = data_api::QueryByXlsx(*engine_, "SELECT v, bits FROM vals ORDER BY seq", {});
  ASSERT_TRUE(exported.ok()) << exported.error().message;
  clocks::FakeClock clock(indicator_test::LocalTime(2021, 6, 30, 1));
  testing::internal::CaptureStderr();
  indicator::GetMailData(*engine_, clock, root_, saves_);
  auto on_demand = indicator::DownloadDataJT(*engine_, clock, root_, saves_, "2021-06-29");
  testing::internal::CaptureStdout();
  const auto equipment = indicator::DownloadEquipment(*engine_, root_, saves_, "");
  testing::internal::GetCapturedStdout();
  const std::string console = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(on_demand.ok()) << on_demand.error().message;
  ASSERT_FALSE(equipment.error) << equipment.error->message;
  const auto nightly = indicator::NightlyWorkbookPath(root_, "2021-06-30");
  // A name too long for a cell leaves out its cell, with a message: on the group sheet, where a
  // pasture's block is eight rows from row 3, and on the equipment export's whole-plant sheet.
  for (std::size_t i = 0; i < Values().size(); ++i) {
    if (!Values()[i].too_long) continue;
    const std::string too_long = ": a text of " + std::to_string(workbook::CellUnits(Values()[i].bytes)) +
                                 " UTF-16 units, more than the 32767 a cell holds\n";
    for (const std::string& cell : {"cell A" + std::to_string(3 + 8 * i), "cell B" + std::to_string(3 + i)})
      EXPECT_NE(console.find(cell + too_long), std::string::npos) << cell << too_long << console.substr(0, 2000);
  }

  // Long texts among them leave no shared string that no cell names.
  for (const auto& path : {nightly, *on_demand, equipment.path})
    EXPECT_TRUE(indicator_test::SharedStringsMatchCells(indicator_test::ReadBookXml(path))) << path;

  const std::vector<std::filesystem::path> paths = {exported->path(), nightly, *on_demand, equipment.path};
  const auto read = workbook_test::ReadBack(paths);
  ASSERT_TRUE(BothReadersRead(read, paths));
  const auto& statement = read[exported->path().string()];
  ExpectValuesDown(statement, "statement export", 1, 1, 0, false, true);
  EXPECT_EQ(Cell(statement["openpyxl"], 1, 1), kFffd) << "BIT(8)";
  EXPECT_EQ(Cell(statement["libreoffice"], 1, 1), kFffd) << "BIT(8)";
  // A pasture's block heads with its name, which also names its sheet.
  ExpectValuesDown(read[nightly.string()], "nightly group workbook", 2, 8, 0, true, false);
  EXPECT_EQ(read[nightly.string()]["openpyxl"]["sheets"].size(), 1 + Values().size());
  ExpectValuesDown(read[on_demand->string()], "on-demand group workbook", 2, 8, 0, true, false);
  // The whole-plant sheet: the names in column B from row 3, each row's figures kept.
  const auto& plant = read[equipment.path.string()];
  ExpectValuesDown(plant, "equipment export", 2, 1, 1, true, false);
  for (std::size_t i = 0; i < Values().size(); ++i) {
    EXPECT_EQ(Cell(plant["openpyxl"], 2 + i, 3), static_cast<int>(i)) << Values()[i].what;
    EXPECT_EQ(Cell(plant["libreoffice"], 2 + i, 3), std::to_string(i)) << Values()[i].what;
  }
}

}  // namespace
