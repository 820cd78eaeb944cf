#pragma once
// The group indicator workbook: the group sheet with one block per pasture and the group total,
// built nightly (with a sheet per pasture) and on demand for a requested day.
#include <filesystem>
#include <string>

#include "clocks/clock.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "file/name_locks.hpp"

namespace indicator {

inline constexpr const char* kGroupSheet = "集团设备指标";

// The day's workbook file of the nightly build below the program directory `root`.
std::filesystem::path NightlyWorkbookPath(const std::filesystem::path& root, const std::string& day);

// The nightly build: root/uploads/mailreport/<day>集团设备指标.xlsx with the group sheet and a
// sheet per pasture, saved under its name's lock of `saves` (as every build below). No failure
// leaves it: an unexpected one is logged as an ERROR line.
void GetMailData(db_driver::Engine& engine, const clocks::Clock& clock, const std::filesystem::path& root,
                 file::NameLocks& saves);

// The group sheet alone for a requested day, saved into root/uploads/Downloadmailreport/;
// returns the file's path, or an error for a day that is no day text or a failed save.
e::Result<std::filesystem::path> DownloadDataJT(db_driver::Engine& engine, const clocks::Clock& clock,
                                                const std::filesystem::path& root, file::NameLocks& saves,
                                                const std::string& day);

}  // namespace indicator
