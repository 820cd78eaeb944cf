/*
 * Opens the log file under a name made from the current local time, and opens it anew each period
 * so that the name follows the clock. Setup opens the first file, then starts the reopening
 * thread, then hands the lines over to the writer threads. A failure in Setup or in that thread
 * ends the process.
 */
#include "logging/setup.hpp"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "clocks/local_time.hpp"
#include "console/console.hpp"
#include "console/exit.hpp"
#include "console/layout.hpp"
#include "file/file.hpp"
#include "logging/log.hpp"
#include "logging/sink.hpp"

namespace logging {

namespace {

// Like the process's standard logger: date and time, the message, then the process ends at once
// (other tasks are not waited for).
[[noreturn]] void Fatal(const std::string& message) {
  TakeBackLines(std::chrono::seconds(1));
  std::fflush(nullptr);
  console::StdLog(message);
  console::ExitAtOnce(1);
}

e::Result<file::File> OpenForNow(const LogFiles& files) { return file::MustOpen(getLogFileName(files), files.folder); }

// The lines that came before go to the file they came for.
void SwitchTo(file::File next) {
  // Flushed before the lock is taken: WriteToFile needs the same mutex, so waiting under it would
  // stall the queue. Lines still waiting after a second go to the new file.
  detail::FileLines().Flush(std::chrono::seconds(1));
  detail::Sink& sink = detail::TheSink();
  std::lock_guard lock(sink.mu);
  sink.file = std::move(next);
}

struct Task {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  std::thread thread;
};

// Never destroyed: the thread may still run while the process ends.
Task& TheTask() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, as said above
  static Task* task = new Task;
  return *task;
}

void RunReopening(const LogFiles& files, std::chrono::milliseconds period) {
  Task& task = TheTask();
  auto due = std::chrono::steady_clock::now() + period;
  for (;;) {
    {
      std::unique_lock lock(task.mu);
      // True only when stop is set; reaching the due time gives false and leads to a reopening.
      if (task.cv.wait_until(lock, due, [&] { return task.stop; })) return;
    }
    // An exception that left the thread's function would call std::terminate without a message.
    try {
      if (auto err = Reopen(files)) Fatal("logging.Setup err: " + err->message);
    } catch (const std::exception& ex) {
      Fatal(std::string("logging.recover err: ") + ex.what());
    } catch (...) {
      Fatal("logging.recover err: unknown failure");
    }
    // Counted from the last due time, not from now, so the time a reopening takes doesn't add up.
    due += period;
  }
}

}  // namespace

LogFiles LogFilesOf(const setting::App& app, const std::string& program_dir) {
  // Joined without separators: "/srv", "/run/" and "logs/" give "/srv/run/logs/".
  return LogFiles{program_dir + app.RuntimeRootPath + app.LogSavePath, app.LogSaveName, app.TimeFormat, app.LogFileExt};
}

std::string getLogFileName(const LogFiles& files) {
  return files.name + console::FormatTimeLayout(files.time_format, clocks::LocalTm(clocks::SystemClock().Now())) + "." +
         files.extension;
}

e::Status Open(const LogFiles& files) {
  auto opened = OpenForNow(files);
  if (!opened) return opened.error();
  console::WriteStderr("log folder: " + files.folder);
  SwitchTo(std::move(opened.value()));
  return std::nullopt;
}

e::Status Reopen(const LogFiles& files) {
  auto opened = OpenForNow(files);
  // On failure the current file stays in use.
  if (!opened) return opened.error();
  SwitchTo(std::move(opened.value()));
  return std::nullopt;
}

void Setup(const LogFiles& files) {
  if (auto err = Open(files)) Fatal("logging.Setup err: " + err->message);
  StartReopening(files);
  HandOverLines();
}

void StartReopening(LogFiles files, std::chrono::milliseconds period) {
  // Assigning to a std::thread that is still joinable would terminate the process.
  StopReopening();
  Task& task = TheTask();
  {
    std::lock_guard lock(task.mu);
    // Still true after an earlier stop, which would end the new thread at once.
    task.stop = false;
  }
  task.thread = std::thread(RunReopening, std::move(files), period);
}

void StopReopening() {
  Task& task = TheTask();
  if (!task.thread.joinable()) return;
  {
    // Set under the mutex, so the thread can't miss the wake-up between its check and its sleep.
    std::lock_guard lock(task.mu);
    task.stop = true;
  }
  task.cv.notify_all();
  task.thread.join();
}

}  // namespace logging
