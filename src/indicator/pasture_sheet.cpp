/*
 * Fills a sheet with the heading rows, a block per department read from the database, and a
 * pasture total block directly under them. The next free row links these steps: it starts at 3,
 * grows with each department block and then tells the total where to go. The nightly entry adds
 * its sheet to a workbook the caller owns, while the download entry checks its request values,
 * builds a workbook of its own and saves it under a lock.
 */
#include "indicator/pasture_sheet.hpp"

#include "console/console.hpp"
#include "indicator/cost_block.hpp"
#include "indicator/day.hpp"
#include "indicator/paths.hpp"
#include "indicator/safe_name.hpp"
#include "indicator/save.hpp"
#include "indicator/sheet_head.hpp"

namespace indicator {
namespace {

constexpr const char* kDepartments =
    "select id,name from department where pastureId=?  and isDel = 0 AND enable =1 and id <> ?";
constexpr std::uint32_t kCentredRows = 300;
constexpr std::uint16_t kCentredColumns = 97;  // A to CS

std::string TextCell(const db_driver::Cell& cell) {
  const auto* text = std::get_if<std::string>(&cell);
  return text ? *text : std::string();
}

// The department blocks from row 3; returns the row after them.
std::uint32_t WriteDepartments(db_driver::Engine& engine, Sheet& sheet, const db_driver::Arg& pasture_id,
                               const std::string& day) {
  std::uint32_t row = 3;
  // The pasture id is bound twice: once to pick its departments, once to leave out the row whose
  // own id equals it.
  auto depts = engine.Query(kDepartments, {pasture_id, pasture_id});
  if (!depts.ok()) {
    console::WriteStderr("err sql " + depts.error().message);
    // After a failed query the caller still writes the total block, which then starts at row 3.
    return row;
  }
  for (const auto& dept : depts->rows) {
    // A row skipped here leaves the row counter alone, so the next block follows without a gap.
    if (dept.size() < 2) continue;
    const std::string name = TextCell(dept[1]);  // a NULL name labels the block with an empty text
    GetMailDataByDept(engine, sheet, name, day, ArgOf(dept[0]), pasture_id, row);
    console::WriteStderr(name);
    // Two departments written put the total block at 3 + 2 * kCostItems.
    row += kCostItems;
  }
  return row;
}

}  // namespace

void WritePastureSheet(db_driver::Engine& engine, Book& book, const std::string& pasture_name,
                       const db_driver::Arg& pasture_id, const std::string& day, int year) {
  Sheet& sheet = book.AddSheet(pasture_name);
  WriteSheetHead(sheet, Layout::kPasture, year);
  const std::uint32_t row = WriteDepartments(engine, sheet, pasture_id, day);
  BlockUse total{"getMailReportMY",
                 "getMailReportMM",
                 Layout::kPasture,
                 pasture_name,
                 {{"month", day}, {"pastureId", pasture_id}}};
  WriteBlock(engine, sheet, total, row);
  sheet.Centre({0, kCentredRows - 1, 0, kCentredColumns - 1});
}

void GetPastureDeptData(db_driver::Engine& engine, const clocks::Clock& clock, Book& book,
                        const std::string& pasture_name, const db_driver::Arg& pasture_id) {
  WritePastureSheet(engine, book, pasture_name, pasture_id, DayText(clock), NightlyYear(clock));
}

e::Result<std::filesystem::path> DownloadDataMC(db_driver::Engine& engine, const clocks::Clock& clock,
                                                const std::filesystem::path& root, file::NameLocks& saves,
                                                const std::string& pasture_name, const std::string& day,
                                                const std::string& pasture_id) {
  if (!IsDayText(day)) return e::Error{"not a day: " + day};
  if (!IsPlainName(pasture_name)) return e::Error{"not a pasture name: " + pasture_name};
  const auto folder = root / "uploads/Downloadmailreport";
  const auto path = folder / (day + pasture_name + "设备指标.xlsx");
  // Taken before the build and held until the save has returned, so the lock covers the whole
  // making of this path.
  file::NameLock lock(saves, path);
  Book book;
  WritePastureSheet(engine, book, pasture_name, pasture_id, day, RequestedYear(day, clock));
  return SaveDownload(book, path);
}

}  // namespace indicator
