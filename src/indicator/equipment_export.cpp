/*
 * Builds the equipment workbook from named statements that share one set of bindings, saves it and
 * hands back the open file. FillBook creates all sheets with their headings first, then fills the
 * whole-plant sheet and the department sheets. A statement that cannot be looked up ends the build
 * before anything is saved, while one that fails to run just contributes no rows. Saving and
 * reopening happen under the lock for the file's path.
 */
#include "indicator/equipment_export.hpp"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "indicator/book.hpp"
#include "indicator/columns.hpp"
#include "indicator/paths.hpp"
#include "indicator/save.hpp"
#include "indicator/statement.hpp"
#include "json/parse.hpp"
#include "logging/log.hpp"

namespace indicator {
namespace {

constexpr const char* kPlantSheet = "设备指标";
constexpr const char* kPlantArea = "全厂区";
constexpr std::uint32_t kCentredRows = 154;
constexpr std::uint16_t kCentredColumns = 97;  // A to CS
constexpr std::uint16_t kColumns = 14;         // A to N
constexpr double kColumnWidth = 20;
constexpr std::uint32_t kFirstDataRow = 2;  // row 3, from 0

// Column order, A to N. The entries from D on have to stay in step with kFigureColumns, which
// fills the cells beneath them.
const std::array<const char*, kColumns> kHeaders = {
    "序号",     "牧场",       "部门",       "预算",       "内控",           "迄今内控",       "迄今实际",
    "实际节约", "实际达成率", "单头牛预算", "单头牛内控", "单头牛迄今内控", "单头牛迄今实际", "单头牛实际节约"};

// The row's columns B and D to N; A and C differ between the sheets.
const std::array<const char*, kColumns - 2> kFigureColumns = {
    "pastureName", "monthBudget",  "monthLimit",  "qmonthBudget",       "sumPrice",       "asave",
    "realReason",  "oneCowBudget", "oneCowLimit", "oneCowQmonthBudget", "oneCowSumPrice", "oneCowAsave"};

// A statement of the whole-plant sheet; its label goes into column A of the rows it returns.
struct PlantStatement {
  const char* name;
  const char* label;
};
// The statements run in this order and their rows are stacked in it, so reordering the entries
// reorders the sheet.
const std::array<PlantStatement, 8> kPlantStatements = {{
    {"getChooseEqMonthBudgetListSumAll", "设备指标"},
    {"getChooseMonthWX", "维修费"},
    {"getChooseElectricityPrice", "电费"},
    {"getChooseMonthiolPrice", "柴油费"},
    {"getChooseWaterPrice", "水费"},
    {"getChooseMonthElectricity", "电量"},
    {"getChooseMonthWater", "水量"},
    {"getChooseMonthOilT", "柴油用量"},
}};

struct DepartmentStatement {
  const char* name;
  const char* sheet;
};
// Each sheet named here must also stand in kDepartmentSheets, because FillBook finds it with at(),
// which throws for an unknown name.
const std::array<DepartmentStatement, 7> kDepartmentStatements = {{
    {"getChooseMonthWXDepartment", "维修费"},
    {"getChooseWaterPriceDepartment", "水费"},
    {"getChooseElectricityPriceDepartment", "电费"},
    {"getChooseMonthiolPriceDepartment", "柴油费"},
    {"getChooseMonthWaterDepartment", "水量"},
    {"getChooseMonthElectricityDepartment", "电量"},
    {"getChooseMonthOilTDepartment", "柴油用量"},
}};
// The sheets after the whole-plant one, in their order.
const std::array<const char*, 7> kDepartmentSheets = {"维修费", "水费", "电费", "柴油费", "水量", "电量", "柴油用量"};

// A parameter value as a statement value: text as text, a number as a double, true and false as
// 1 and 0, null as NULL, an array or object as its JSON text.
db_driver::Arg ArgOfJson(const nlohmann::json& v) {
  // Every JSON number becomes a double, whole ones included, so integers beyond 2^53 may lose
  // their last digits.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return std::int64_t{v.get<bool>() ? 1 : 0};
  if (v.is_null()) return {};
  return v.dump();
}

Bindings BindingsOf(const std::string& parammaps) {
  Bindings out;
  const auto decoded = json::Parse(parammaps);
  // Without an object there are no names to bind, and the statements run with an empty set of
  // bindings.
  if (!decoded.is_object()) return out;
  for (const auto& [name, value] : decoded.items()) out.emplace(name, ArgOfJson(value));
  return out;
}

void WriteLayout(Sheet& sheet) {
  // A Range lists its rows before its columns: {0, 0, 0, 2} is A1 to C1, and the two merges below
  // are D1 to I1 and J1 to N1. The text goes into the first cell of each merged range.
  sheet.Merge({0, 0, 0, 2});
  (void)sheet.Set(0, 0, std::string("设备指标"));  // fixed texts
  sheet.Merge({0, 0, 3, 8});
  (void)sheet.Set(0, 3, std::string("设备指标"));  // fixed texts
  sheet.Merge({0, 0, 9, 13});
  (void)sheet.Set(0, 9, std::string("单头牛指标"));  // fixed texts
  sheet.Centre({0, kCentredRows - 1, 0, kCentredColumns - 1});
  sheet.SetWidth({0, kColumns - 1, kColumnWidth});
  (void)sheet.SetRow(1, 0, std::vector<CellValue>(kHeaders.begin(), kHeaders.end()));  // fixed texts
}

// The figures D to N as one row, left out whole when one of them cannot be written; then the
// labels A to C, each left out alone when it cannot be.
void WriteDataRow(Sheet& sheet, std::uint32_t row, CellValue first, CellValue third, const Columns& cols,
                  const db_driver::Row& data) {
  std::vector<CellValue> figures;
  figures.reserve(kColumns - 3);
  // Starts at 1 because entry 0, pastureName, belongs in column B and is written with the labels.
  // The other eleven entries fill D to N.
  for (std::size_t i = 1; i < kFigureColumns.size(); ++i) figures.push_back(cols.value(data, kFigureColumns[i]));
  if (auto err = sheet.SetRow(row, 3, figures)) {
    console::WriteStderr(err->message);
    // The callers have already counted this row, so a refused one stays blank and the rows after
    // it keep their places.
    return;
  }
  CellValue labels[] = {std::move(first), cols.value(data, kFigureColumns[0]), std::move(third)};
  for (std::uint16_t col = 0; col < std::size(labels); ++col)
    if (auto err = sheet.Set(row, col, std::move(labels[col]))) console::WriteStderr(err->message);
}

// The statement's rows; none, with the error printed on standard output, when its run fails.
// A statement without an enabled row gives an error.
e::Result<std::optional<db_driver::ResultSet>> RunStatement(db_driver::Engine& engine, const char* name,
                                                            const Bindings& bindings) {
  auto stmt = LookupStatement(engine, name);
  // The two failures travel differently: a failed lookup is an error that stops the whole build, a
  // failed query an empty optional that the callers step over.
  if (!stmt.ok()) return stmt.error();
  auto rows = engine.Query(stmt->sql, BindParams(stmt->params, bindings));
  if (!rows.ok()) {
    console::WriteStdout(rows.error().message);
    return std::optional<db_driver::ResultSet>();
  }
  return std::optional(std::move(rows).value());
}

e::Status WritePlantSheet(db_driver::Engine& engine, Sheet& sheet, const Bindings& bindings) {
  // The row number runs on across the statements. If the first returns three rows they take sheet
  // rows 3 to 5, and the next statement starts at row 6.
  std::uint32_t row = kFirstDataRow;
  for (const auto& s : kPlantStatements) {
    auto rows = RunStatement(engine, s.name, bindings);
    if (!rows.ok()) return rows.error();
    // No row number has been used yet, so a failed statement leaves no gap in the sheet.
    if (!*rows) continue;
    const Columns cols(**rows);
    for (const auto& data : (*rows)->rows)
      WriteDataRow(sheet, row++, std::string(s.label), std::string(kPlantArea), cols, data);
  }
  return std::nullopt;
}

e::Status WriteDepartmentSheet(db_driver::Engine& engine, Sheet& sheet, const char* statement,
                               const Bindings& bindings) {
  auto rows = RunStatement(engine, statement, bindings);
  if (!rows.ok()) return rows.error();
  if (!*rows) return std::nullopt;
  const Columns cols(**rows);
  std::uint32_t row = kFirstDataRow;
  for (const auto& data : (*rows)->rows)
    WriteDataRow(sheet, row++, cols.value(data, "sort"), cols.value(data, "deptname"), cols, data);
  return std::nullopt;
}

e::Status FillBook(db_driver::Engine& engine, Book& book, const Bindings& bindings) {
  Sheet& plant = book.AddSheet(kPlantSheet);
  WriteLayout(plant);
  // The pointers stay good while further sheets are added, because Book keeps its sheets in a
  // deque that only grows at the end.
  std::map<std::string, Sheet*> departments;
  for (const char* name : kDepartmentSheets) {
    Sheet& sheet = book.AddSheet(name);
    WriteLayout(sheet);
    departments[name] = &sheet;
  }
  // On an error the book is left partly filled; DownloadEquipment then returns without saving it.
  if (auto err = WritePlantSheet(engine, plant, bindings)) return err;
  for (const auto& d : kDepartmentStatements)
    if (auto err = WriteDepartmentSheet(engine, *departments.at(d.sheet), d.name, bindings)) return err;
  return std::nullopt;
}

}  // namespace

EquipmentExport DownloadEquipment(db_driver::Engine& engine, const std::filesystem::path& root, file::NameLocks& saves,
                                  const std::string& parammaps) {
  EquipmentExport out;
  Book book;
  if (auto err = FillBook(engine, book, BindingsOf(parammaps))) {
    out.error = err;
    out.statement_missing = true;
    return out;
  }
  const auto folder = root / "uploads/Downloadmailreport";
  const auto path = folder / kEquipmentFile;
  // Held until the function returns, so another export using the same locks cannot replace the
  // file between the save and the open below.
  file::NameLock lock(saves, path);
  // A failed folder check does not end the export. The save is still tried, and when it succeeds
  // the result carries both a path and this error.
  if (auto err = PathCheck(folder.string())) {
    console::WriteStderr("PathCheck err " + err->message);
    out.error = err;
  }
  if (auto err = SaveBook(book, path)) {
    console::WriteStderr(err->message);
    out.error = err;
    return out;
  }
  // O_CLOEXEC keeps the descriptor from being passed on to programs the process starts.
  out.opened = file::File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!out.opened.is_open()) {
    out.error = e::Error{"open " + path.string() + ": " + std::strerror(errno)};
    return out;
  }
  // Set last, so a path that is not empty means the file was saved and is open in opened.
  out.path = path;
  return out;
}

}  // namespace indicator
