#pragma once
// Opening the log file at start-up and every 24 hours.
#include <chrono>
#include <string>

#include "e/result.hpp"
#include "setting/setting.hpp"

namespace logging {

// Where the log files go and how they are named, from [app] and the program directory.
struct LogFiles {
  std::string folder;       // program directory + RuntimeRootPath + LogSavePath, joined as plain texts
  std::string name;         // LogSaveName
  std::string time_format;  // TimeFormat
  std::string extension;    // LogFileExt
};
LogFiles LogFilesOf(const setting::App& app, const std::string& program_dir);

// LogSaveName + the current local time by TimeFormat + "." + LogFileExt, e.g. "log20210305.log".
std::string getLogFileName(const LogFiles& files);

// Opens the log file for the time now, writes its folder (and a line end) to standard error and
// makes it the target of all lines. The error is MustOpen's.
e::Status Open(const LogFiles& files);
// One firing of the reopening task: opens the file anew (the name from the time now), makes it
// the target (the old file is closed, never deleted).
e::Status Reopen(const LogFiles& files);

// Open, then the reopening task every 24 hours from now, and the lines handed over to writer
// threads (HandOverLines). On failure writes
// "<date time> logging.Setup err: <error>" to standard error and ends the process with status 1.
void Setup(const LogFiles& files);

// The reopening task with its period; a failed reopening ends the process as Setup does
// ("logging.recover err: <error>" for an unexpected failure inside the task). Starting it again
// replaces the running one.
void StartReopening(LogFiles files, std::chrono::milliseconds period = std::chrono::hours(24));
// Stops the task and waits for it (tests).
void StopReopening();

}  // namespace logging
