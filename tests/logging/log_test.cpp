/*
 * Checks the log as it lands on disk: the frame of a line, the file's name and folders, switching
 * files between lines, and what happens when writing or opening fails. The log belongs to the
 * whole process, so the fixtures open it on a fresh folder for each test; a change to
 * dir_.settings reaches it when log_files() is passed to a logging call such as Reopen. Two
 * scenarios run both with lines written directly and with lines queued by HandOverLines. Endings
 * of the process are tried in child processes, judged by exit code, standard error and the file
 * left behind.
 */
#include "logging/log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include "clocks/local_time.hpp"
#include "console/console.hpp"
#include "console/layout.hpp"
#include "log_fixture.hpp"
#include "logging/setup.hpp"

namespace {

namespace fs = std::filesystem;

// The trailing space is part of the stamp, so the patterns below put their arguments straight
// after it.
const std::string kDateTime = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

// A file that does not exist reads as empty text and gives no lines, which lets WaitForLines poll
// before the file is there.
std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(logtest::ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Opens the log in a new folder per test. The scenarios below are members so that the fixture with
// queued lines can run the same steps.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(logging::Open(dir_.log_files()), std::nullopt); }
  fs::path current() const { return dir_.log_file(); }
  // "before" lands in the file of the old name, "after" in the one of the new name.
  void SwitchFilesBetweenTwoLines() {
    logging::Info("before");
    // current() is worked out from the settings at each call, so the old path has to be taken
    // before LogSaveName changes.
    const fs::path first = current();
    dir_.settings.app.LogSaveName = "next";
    ASSERT_EQ(logging::Reopen(dir_.log_files()), std::nullopt);
    logging::Info("after");
    // Needed when lines are queued: without it the files could be read before the writer threads
    // are done.
    ASSERT_TRUE(logging::FlushLines(std::chrono::seconds(10)));
    ASSERT_NE(first, current());
    auto old_lines = Lines(first);
    ASSERT_EQ(old_lines.size(), 1u);
    EXPECT_NE(old_lines[0].find("[before]"), std::string::npos);
    auto new_lines = Lines(current());
    ASSERT_EQ(new_lines.size(), 1u);
    EXPECT_NE(new_lines[0].find("[after]"), std::string::npos);
  }
  // Lines for a device that takes nothing are lost; the first line of the next file says how many.
  void LoseLinesThenWriteAgain() {
    dir_.settings.app.LogSaveName = "full";
    // Writes to /dev/full fail for want of space, while opening it works. The link stands under
    // the log file's own name, so Reopen follows it and succeeds, and the failure comes with the
    // first line.
    fs::create_symlink("/dev/full", current());
    ASSERT_EQ(logging::Reopen(dir_.log_files()), std::nullopt);
    for (int i = 0; i < 3; ++i) logging::Info("lost", i);
    // Lets the three lines fail while the full device is still the current file; only then is the
    // name changed.
    ASSERT_TRUE(logging::FlushLines(std::chrono::seconds(10)));
    dir_.settings.app.LogSaveName = "room";
    ASSERT_EQ(logging::Reopen(dir_.log_files()), std::nullopt);
    logging::Info("after");
    ASSERT_TRUE(logging::FlushLines(std::chrono::seconds(10)));
    auto lines = Lines(current());
    // Two lines: the report of the loss, then "after". The report has no file and line in its
    // frame, as no caller wrote it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[ERROR\])" + kDateTime + R"(\[3 log lines dropped\])")))
        << lines[0];
    EXPECT_NE(lines[1].find("[after]"), std::string::npos) << lines[1];
  }
  logtest::ProgramDir dir_;
};

TEST_F(LogFile, WritesTheLineFrameWithTheCallersFileAndLine) {
  // Each __LINE__ + 1 stands for the call right below it. A line put between the two, or a call
  // wrapped over more lines, makes the expected number wrong.
  const int info_line = __LINE__ + 1;
  logging::Info("GetDataByName", 42);
  const int error_line = __LINE__ + 1;
  logging::Error(e::Error{"Error 1146: Table 'x' doesn't exist"}, "a b", std::map<std::string, int>{{"k", 1}});
  const int empty_line = __LINE__ + 1;
  logging::Info();
  const int single_line = __LINE__ + 1;
  logging::Error(std::string("only"));

  auto lines = Lines(current());
  ASSERT_EQ(lines.size(), 4u);
  // Builds the pattern for a whole line. args goes in as a regular expression, so brackets meant
  // literally must arrive escaped. An error shows as its message and a map as map[k:1], joined by
  // spaces, and a call without arguments leaves [].
  auto frame = [](const char* level, int line, const std::string& args) {
    return std::regex(std::string(R"(\[)") + level + R"(\]\[log_test\.cpp:)" + std::to_string(line) + R"(\])" +
                      kDateTime + args);
  };
  EXPECT_TRUE(std::regex_match(lines[0], frame("INFO", info_line, R"(\[GetDataByName 42\])"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1],
                               frame("ERROR", error_line, R"(\[Error 1146: Table 'x' doesn't exist a b map\[k:1\]\])")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], frame("INFO", empty_line, R"(\[\])"))) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], frame("ERROR", single_line, R"(\[only\])"))) << lines[3];
}

TEST_F(LogFile, NamesTheFileByTheLayoutAndCreatesItsFolders) {
  // The fixture started from a folder without runtime/ or logs/.
  EXPECT_EQ(dir_.log_files().folder, dir_.settings.current_path + "runtime/logs/");
  // The layout 20060102 means year, month and day without separators, so the name is log, eight
  // digits and .log.
  EXPECT_EQ(logging::getLogFileName(dir_.log_files()),
            "log" + console::FormatTimeLayout("20060102", clocks::LocalTm(clocks::SystemClock().Now())) + ".log");
  EXPECT_TRUE(std::regex_match(logging::getLogFileName(dir_.log_files()), std::regex(R"(log\d{8}\.log)")));
  ASSERT_TRUE(fs::is_regular_file(current()));

  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the folder is expected to be 0755 and the file 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(dir_.log_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
  ASSERT_EQ(::stat(current().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

TEST_F(LogFile, ReopeningSwitchesFilesWithoutLosingOrSplittingLines) {
  SwitchFilesBetweenTwoLines();

  // The same name again: the file is appended to, nothing is lost.
  ASSERT_EQ(logging::Reopen(dir_.log_files()), std::nullopt);
  // The file already holds "after" from the switch, so this makes two lines. No flush is needed,
  // as this fixture has lines written before the call returns.
  logging::Info("again");
  EXPECT_EQ(Lines(current()).size(), 2u);
}

TEST_F(LogFile, LinesAFailedWriteLostAreCountedInTheNextLine) { LoseLinesThenWriteAgain(); }

TEST_F(LogFile, TheReopeningTaskFiresOnItsPeriod) {
  dir_.settings.app.LogSaveName = "task";
  const fs::path target = current();
  ASSERT_FALSE(fs::exists(target));
  // Nothing calls Reopen here, so the new file can come only from the periodic task. The loop
  // below allows it 2000 waits of 5 ms, about ten seconds, and ends early once the file exists.
  logging::StartReopening(dir_.log_files(), std::chrono::milliseconds(5));
  for (int i = 0; i < 2000 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  logging::StopReopening();
  ASSERT_TRUE(fs::exists(target));
  logging::Info("into the new file");
  EXPECT_EQ(Lines(target).size(), 1u);
}

TEST_F(LogFile, ConcurrentLinesStayWholeWithTheirOwnCaller) {
  constexpr int kThreads = 8, kLines = 300;
  const std::string payload(200, 'x');
  // The calls sit in lambdas so that all threads log from one known line per level; the same rule
  // of adjacent lines holds here.
  const int info_line = __LINE__ + 1;
  auto write_info = [&](int t, int i) { logging::Info("info", t, i, payload); };
  const int error_line = __LINE__ + 1;
  auto write_error = [&](int t, int i) { logging::Error("error", t, i, payload); };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Odd threads write info and even ones errors, so both levels mix in one file: 8 threads of
      // 300 lines give 2400.
      for (int i = 0; i < kLines; ++i) t % 2 ? write_info(t, i) : write_error(t, i);
    });
  }
  for (auto& th : threads) th.join();
  // The pattern must match the whole line, with exactly 200 x before the closing bracket, so a
  // line cut or mixed with another fails.
  const std::regex info(R"(\[INFO\]\[log_test\.cpp:)" + std::to_string(info_line) + R"(\])" + kDateTime +
                        R"(\[info \d+ \d+ x{200}\])");
  const std::regex error(R"(\[ERROR\]\[log_test\.cpp:)" + std::to_string(error_line) + R"(\])" + kDateTime +
                         R"(\[error \d+ \d+ x{200}\])");
  auto lines = Lines(current());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : lines) {
    bool is_info = line.rfind("[INFO]", 0) == 0;
    ASSERT_TRUE(std::regex_match(line, is_info ? info : error)) << line;
  }
}

// The lines handed over to the writer threads, as the service runs them.
class HandedOverLogFile : public LogFile {
 protected:
  void SetUp() override {
    // The log is opened first, so the queued lines have a file to go to.
    LogFile::SetUp();
    logging::HandOverLines();
  }
  // Runs before dir_ removes its folder, and returns the process to direct writing for the next
  // test.
  void TearDown() override { EXPECT_TRUE(logging::TakeBackLines(std::chrono::seconds(10))); }
  // Waits (generously) until the file has `count` lines.
  std::vector<std::string> WaitForLines(const fs::path& path, std::size_t count) {
    auto lines = Lines(path);
    // At most 1000 waits of 10 ms. On timeout the lines found so far are returned, so callers have
    // to check the count themselves.
    for (int i = 0; i < 1000 && lines.size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lines = Lines(path);
    }
    return lines;
  }
};

TEST_F(HandedOverLogFile, LinesReachTheFileWithoutAFlush) {
  const int line = __LINE__ + 1;
  logging::Info("GetDataByName", 42);
  auto lines = WaitForLines(current(), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[INFO\]\[log_test\.cpp:)" + std::to_string(line) + R"(\])" +
                                                    kDateTime + R"(\[GetDataByName 42\])")))
      << lines[0];
}

TEST_F(HandedOverLogFile, EachThreadsLinesKeepTheirOrderAndText) {
  constexpr int kThreads = 32, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) logging::Info("line", t, i, std::string(static_cast<std::size_t>(i % 90), 'x'));
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_TRUE(logging::FlushLines(std::chrono::seconds(10)));
  const std::regex frame(R"(\[INFO\]\[log_test\.cpp:\d+\])" + kDateTime + R"(\[line (\d+) (\d+) (x*)\])");
  // The line number expected next from each thread. Lines of different threads may come in any
  // order, but within one thread a gap, a repeat or a swap stops the test.
  std::vector<int> next(kThreads, 0);
  auto lines = Lines(current());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, frame)) << line;
    const int t = std::stoi(m[1]), i = std::stoi(m[2]);
    ASSERT_EQ(i, next[t]) << "thread " << t;
    ASSERT_EQ(m[3].length(), i % 90) << line;
    ++next[t];
  }
}

// "before" may still be waiting in the queue when Reopen is called, and must reach the old file
// all the same.
TEST_F(HandedOverLogFile, ALineGoesToTheFileThatWasCurrentWhenItCame) { SwitchFilesBetweenTwoLines(); }

TEST_F(HandedOverLogFile, LinesAFailedWriteLostAreCountedInTheNextLine) { LoseLinesThenWriteAgain(); }

TEST_F(HandedOverLogFile, TakingBackWritesWhatWaitsAndLaterLinesAtOnce) {
  logging::Info("waiting");
  // TearDown takes the lines back a second time, so that call has to succeed with nothing handed
  // over.
  ASSERT_TRUE(logging::TakeBackLines(std::chrono::seconds(10)));
  EXPECT_EQ(Lines(current()).size(), 1u);
  logging::Info("at once");
  EXPECT_EQ(Lines(current()).size(), 2u);
}

// The process's normal end, and its end by a fatal failure, write what waits first.
TEST(LogEndDeathTest, WaitingLinesAreWrittenBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "fast");  // forked here, so the child writes into this folder
  logtest::ProgramDir dir;
  const fs::path file = dir.log_file();
  auto log_then = [&dir](auto end) {
    // Opening and handing over happen in the child, so the writer threads belong to it. A failed
    // opening ends with code 2, which neither expectation accepts.
    if (logging::Open(dir.log_files())) std::_Exit(2);
    logging::HandOverLines();
    logging::Info("last words");
    end();
  };
  // std::exit runs the exit handlers but does not destroy local objects, so the child's copy of
  // dir leaves the folder in place for the parent to read.
  EXPECT_EXIT(log_then([] { std::exit(0); }), ::testing::ExitedWithCode(0), "");
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[last words]"), std::string::npos);

  // Reopening fails: the fatal end still writes the line that came before.
  EXPECT_EXIT(log_then([&dir] {
                // With these keys empty the log path is the program folder itself, which cannot be
                // opened as a file. The child changes its own copy of the settings, so the
                // parent's file path stays valid.
                dir.settings.app.LogSaveName = dir.settings.app.LogFileExt = dir.settings.app.TimeFormat = "";
                dir.settings.app.RuntimeRootPath = dir.settings.app.LogSavePath = "";
                logging::StartReopening(dir.log_files(), std::chrono::milliseconds(1));
                // Only an upper limit: the task is due after 1 ms and should end the process with
                // code 1 long before.
                std::this_thread::sleep_for(std::chrono::seconds(30));
              }),
              ::testing::ExitedWithCode(1), "logging\\.Setup err");
  lines = Lines(file);
  // The second child appended to the same file, so its line follows that of the first.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("[last words]"), std::string::npos);
}

// Standard error's lines wait in their queue too: the normal end writes them.
TEST(LogEndDeathTest, WaitingStandardErrorLinesAreWrittenBeforeTheProcessEnds) {
  // This style starts the test program anew for the child instead of going on from a fork of the
  // running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto write_then_exit = [] {
    logging::HandOverLines();
    console::WriteStderr("last words on standard error");
    std::exit(0);
  };
  EXPECT_EXIT(write_then_exit(), ::testing::ExitedWithCode(0), "last words on standard error");
}

TEST(LogOpen, FailuresGiveTheirMessages) {
  logtest::ProgramDir dir;
  auto& app = dir.settings.app;

  // Every log key empty: the name "." is the program folder itself.
  app.RuntimeRootPath = app.LogSavePath = app.LogSaveName = app.LogFileExt = app.TimeFormat = "";
  auto err = logging::Open(dir.log_files());
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "Fail to OpenFile :open " + dir.settings.current_path + ".: Is a directory");

  // A folder that cannot be made: runtime/ is a link to nowhere.
  fs::create_directory_symlink(dir.root() / "missing", dir.root() / "runtime");
  app.RuntimeRootPath = "runtime/";
  app.LogSavePath = "logs/";
  app.LogSaveName = "log";
  err = logging::Open(dir.log_files());
  ASSERT_TRUE(err);
  const std::string src = dir.settings.current_path + "runtime/logs/";
  // Only the start of the message is compared; what follows "mkdir " is left open.
  EXPECT_EQ(err->message.rfind("file.IsNotExistMkDir src: " + src + ", err: mkdir ", 0), 0u) << err->message;
}

TEST(LogOpenDeathTest, AFolderThatCannotBeExaminedIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  logtest::ProgramDir dir;
  fs::create_directories(dir.log_dir());
  // mkdtemp makes the root for its owner alone. Others get the right to pass through, so the
  // refusal comes from runtime/, which is closed next, and not from the root. The folders have to
  // exist before it is closed.
  fs::permissions(dir.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir.root() / "runtime", fs::perms::none);
  // In a child process, as an unprivileged user when run by the superuser.
  auto open_as_user = [&dir] {
    // The superuser is not held back by permission bits, so the child gives up those rights before
    // opening.
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
    auto err = logging::Open(dir.log_files());
    std::fprintf(stderr, "<%s>", err ? err->message.c_str() : "opened");
    // Ends at once without exit handlers. The text is already out, since standard error is not
    // buffered.
    std::_Exit(0);
  };
  EXPECT_EXIT(open_as_user(), ::testing::ExitedWithCode(0),
              "<file\\.CheckPermission Permission denied src: /[^ ]*/runtime/logs/>");
}

TEST(LogSetupDeathTest, AFileThatCannotBeOpenedEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  logtest::ProgramDir dir;
  auto& app = dir.settings.app;
  app.RuntimeRootPath = app.LogSavePath = app.LogSaveName = app.LogFileExt = app.TimeFormat = "";
  // Setup reports the error itself and ends with code 1, where Open returns it to the caller. The
  // stamp must open the output, as the pattern is anchored at its start.
  EXPECT_EXIT(logging::Setup(dir.log_files()), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} logging\\.Setup err: Fail to OpenFile :");
}

}  // namespace
