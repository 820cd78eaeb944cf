#pragma once
// A pasture sheet: one block per department of the pasture, then the pasture total block.
#include <filesystem>
#include <string>

#include "clocks/clock.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "file/name_locks.hpp"
#include "indicator/book.hpp"

namespace indicator {

// Adds the pasture's sheet for `day` (its year label `year`) to the book.
void WritePastureSheet(db_driver::Engine& engine, Book& book, const std::string& pasture_name,
                       const db_driver::Arg& pasture_id, const std::string& day, int year);

// The nightly pasture sheet: the build's local day, labelled with the year of the day before.
void GetPastureDeptData(db_driver::Engine& engine, const clocks::Clock& clock, Book& book,
                        const std::string& pasture_name, const db_driver::Arg& pasture_id);

// Builds the pasture's workbook for a requested day into root/uploads/Downloadmailreport/ and
// returns its path; an error for a day that is no day text, a name that would leave the folder,
// or a failed save.
e::Result<std::filesystem::path> DownloadDataMC(db_driver::Engine& engine, const clocks::Clock& clock,
                                                const std::filesystem::path& root, file::NameLocks& saves,
                                                const std::string& pasture_name, const std::string& day,
                                                const std::string& pasture_id);

}  // namespace indicator
