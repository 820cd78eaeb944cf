/*
 * Builds the group workbook in two ways, as the nightly file and as a download for a requested
 * day. Both go through WriteGroupSheet, which stacks one block per pasture and ends with the block
 * for the whole group. The nightly build also passes a hook that calls GetPastureDeptData with the
 * same book after a pasture's block. Each build fills the book in memory first and saves it under
 * the lock for its path.
 */
#include "indicator/group_workbook.hpp"

#include <exception>
#include <functional>

#include "console/console.hpp"
#include "indicator/book.hpp"
#include "indicator/cost_block.hpp"
#include "indicator/day.hpp"
#include "indicator/pasture_sheet.hpp"
#include "indicator/paths.hpp"
#include "indicator/save.hpp"
#include "indicator/sheet_head.hpp"
#include "logging/log.hpp"

namespace indicator {
namespace {

// WriteGroupSheet reads the columns by position, id as 0 and name as 1, so their order here
// matters.
constexpr const char* kPastures = "select id,name from pasture where isdel = 0 AND id <> 18 order by sort";
constexpr std::uint32_t kCentredRows = 154;
constexpr std::uint16_t kCentredColumns = 97;  // A to CS
constexpr const char* kFileSuffix = "集团设备指标.xlsx";

// Called for each pasture after its block, with its name and id.
using PastureHook = std::function<void(const std::string&, const db_driver::Arg&)>;

void WriteGroupSheet(db_driver::Engine& engine, Book& book, const std::string& day, int year,
                     const PastureHook& after_block) {
  Sheet& sheet = book.AddSheet(kGroupSheet);
  WriteSheetHead(sheet, Layout::kGroup, year);
  // Counted from 1, as WriteBlock expects. The first pasture takes rows 3 to 10, the second starts
  // at 11.
  std::uint32_t row = 3;
  auto pastures = engine.Query(kPastures);
  if (!pastures.ok()) console::WriteStderr("err sql " + pastures.error().message);
  // A failed query counts as an empty list, so the group block is still written, then at row 3.
  for (const auto& pasture : pastures.ok() ? pastures->rows : std::vector<db_driver::Row>{}) {
    const auto* name = pasture.size() >= 2 ? std::get_if<std::string>(&pasture[1]) : nullptr;
    if (!name) continue;  // a pasture without a text name gets no block
    const db_driver::Arg id = ArgOf(pasture[0]);
    GetMailDataByPasture(engine, sheet, *name, day, id, row);
    if (after_block) after_block(*name, id);
    console::WriteStderr(*name);
    // Advanced only after a block is written, so a pasture skipped above leaves no gap.
    row += kCostItems;
  }
  WriteBlock(engine, sheet, {"getMailReportJY", "getMailReportJM", Layout::kGroup, "集团", {{"month", day}}}, row);
  sheet.Centre({0, kCentredRows - 1, 0, kCentredColumns - 1});
}

void BuildNightly(db_driver::Engine& engine, const clocks::Clock& clock, const std::filesystem::path& root,
                  file::NameLocks& saves) {
  const std::string day = DayText(clock);
  Book book;
  // The day and the year can differ: at 02:00 on 1 January 2022 the day is "2022-01-01" and the
  // year 2021.
  WriteGroupSheet(engine, book, day, NightlyYear(clock), [&](const std::string& name, const db_driver::Arg& id) {
    GetPastureDeptData(engine, clock, book, name, id);
  });
  const auto path = NightlyWorkbookPath(root, day);
  // Taken once the book is filled, so the queries run without holding it.
  file::NameLock lock(saves, path);
  if (auto err = PathCheck(path.parent_path().string())) console::WriteStderr("PathCheck err " + err->message);
  // The rename replaces the day's file only once the new one is complete.
  if (auto err = SaveBook(book, path)) console::WriteStderr(err->message);
}

}  // namespace

std::filesystem::path NightlyWorkbookPath(const std::filesystem::path& root, const std::string& day) {
  return root / "uploads/mailreport" / (day + kFileSuffix);
}

void GetMailData(db_driver::Engine& engine, const clocks::Clock& clock, const std::filesystem::path& root,
                 file::NameLocks& saves) {
  // Exceptions end here in a log entry and do not reach the caller.
  try {
    BuildNightly(engine, clock, root, saves);
  } catch (const std::exception& ex) {
    logging::Error("GetMailData pnic err", ex.what());
  } catch (...) {
    logging::Error("GetMailData pnic err", "unknown failure");
  }
}

e::Result<std::filesystem::path> DownloadDataJT(db_driver::Engine& engine, const clocks::Clock& clock,
                                                const std::filesystem::path& root, file::NameLocks& saves,
                                                const std::string& day) {
  // Has to come first: the day becomes part of the file name, and RequestedYear reads its leading
  // digits as a number.
  if (!IsDayText(day)) return e::Error{"not a day: " + day};
  const auto folder = root / "uploads/Downloadmailreport";
  const auto path = folder / (day + kFileSuffix);
  file::NameLock lock(saves, path);
  // Serves the printed line alone; the workbook is built anew whether or not the file exists.
  const auto exists = FileExists(path.string());
  console::WriteStderr(path.string() + " " + (exists.ok() && *exists ? "true" : "false"));
  Book book;
  // Without a hook the book holds just the group sheet.
  WriteGroupSheet(engine, book, day, RequestedYear(day, clock), nullptr);
  return SaveDownload(book, path);
}

}  // namespace indicator
