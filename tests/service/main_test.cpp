// The executable itself, copied with a configuration into a folder of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <regex>

#include "service/child.hpp"
#include "service/fake_systemctl.hpp"
#include "setting/tempdir.hpp"
#include "support/held_port.hpp"

namespace {

using testing_support::Child;
using testing_support::FakeSystemctl;
using testing_support::ReadFile;
using testing_support::TempDir;
using testsupport::HeldPort;

// A variable that is set but empty counts as unset.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The status line of the answer to a GET of `path` on the loopback port, "" when none came.
std::string StatusLine(int port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // A refused connection leaves the answer empty, which lets a caller repeat the request until the
  // server listens.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    ssize_t n;
    while (answer.find("\r\n") == std::string::npos && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
  }
  ::close(fd);
  // Without a line end the whole of what arrived is returned, so a broken-off answer is not empty.
  return answer.substr(0, answer.find("\r\n"));
}

// By default the port is 0, which leaves the choice of a free port to the system, so runs that
// need no known port do not collide. The text in server_keys must end with a line break, because
// the next key follows it directly.
std::string Configuration(const std::string& server_name, const std::string& server_keys = "HttpPort = 0\n") {
  return "[app]\nRuntimeRootPath = runtime/\nLogSavePath = logs/\nLogSaveName = log\nLogFileExt = log\n"
         "TimeFormat = 20060102\n"
         "[server]\nRunMode = release\n" +
         server_keys + "ServerName = " + server_name +
         "\nDisplayName = Equipment\nDescription = Equipment service under test\n"
         "[database]\nUser = " +
         Env("EQUIPMENT_TEST_DB_USER", "equipment") + "\nPassword = \"" + Env("EQUIPMENT_TEST_DB_PASSWORD", "") +
         "\"\nHost = " + Env("EQUIPMENT_TEST_DB_HOST", "127.0.0.1") + ":" + Env("EQUIPMENT_TEST_DB_PORT", "3306") +
         "\nName = " + Env("EQUIPMENT_TEST_DB_NAME", "equipment") + "\n";
}

std::string ReadProc(pid_t pid, const char* what) { return ReadFile("/proc/" + std::to_string(pid) + "/" + what); }

// True once the process takes SIGTERM and SIGINT as a stop request: it blocks them, or it waits
// for them (sigwait unblocks them while it waits).
bool TakesStopSignals(pid_t pid) {
  std::string status = ReadProc(pid, "status");
  auto at = status.find("\nSigBlk:");
  if (at != std::string::npos) {
    // The label with its leading line break is 8 characters long. The mask after it is
    // hexadecimal, and the conversion skips the blank before it and stops at the line end.
    unsigned long long mask = std::stoull(status.substr(at + 8), nullptr, 16);
    // Signal n is bit n - 1: SIGTERM, 15, gives 0x4000 and SIGINT, 2, gives 0x2, so both bits of
    // 0x4002 must be set.
    unsigned long long want = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1));
    if ((mask & want) == want) return true;
  }
  return ReadProc(pid, "wchan").find("sigtimedwait") != std::string::npos ||
         ReadProc(pid, "syscall").starts_with("128 ");  // rt_sigtimedwait on x86-64
}

// Each test runs its own copy of the executable, so the configuration and the runtime folder
// beside it are private to the test. The unit folder and the recorded systemctl calls are separate
// too, and every child started by one test shares them.
class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    // SOURCE_ROOT is joined to "build" by the compiler, so it has to be a string literal that ends
    // with a slash.
    std::filesystem::path built = Env("EQUIPMENT_BUILD_DIR", SOURCE_ROOT "build");
    exe_ = (app_.path() / "equipment-service").string();
    std::filesystem::copy_file(built / "equipment-service", exe_);
  }
  void Configure(const std::string& text) { app_.write("conf/app.ini", text); }
  // Every child writes to the same two output files, and starting one empties them. The output of
  // an earlier child must therefore be read before the next Start. The systemctl log lies in the
  // same folder but is only appended to.
  std::unique_ptr<Child> Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = std::make_unique<Child>(argv,
                                         std::vector<std::string>{"EQUIPMENT_UNIT_DIR=" + units_.path().string(),
                                                                  "EQUIPMENT_SYSTEMCTL=" + systemctl_.path()},
                                         out_.path());
    EXPECT_TRUE(child->started());
    return child;
  }
  // Gives -1 for a child that is still running or was killed by a signal, so neither can pass for
  // an exit with 0 or 1.
  static int ExitCode(std::optional<int> status) { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }
  TempDir app_, units_, out_;
  // Built from out_, so it must be declared after it.
  FakeSystemctl systemctl_{out_};
  std::string exe_;
};

// No configuration is written here, so the child ends on the missing file. The message goes to
// standard error only.
TEST_F(Executable, MissingConfigurationEndsWithStatusOne) {
  auto child = Start({});
  EXPECT_EQ(ExitCode(child->wait()), 1);
  EXPECT_TRUE(std::regex_match(child->err(), std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                                        "setting\\.Setup, fail to parse 'conf/app\\.ini': open .*"
                                                        "/conf/app\\.ini: No such file or directory\n")))
      << child->err();
  EXPECT_EQ(child->out(), "");
}

TEST_F(Executable, AnUnknownRunModeEndsTheRunWithStatusOne) {
  std::string text = Configuration("equipment-main-test");
  // 17 is the length of "RunMode = release". If Configuration stopped writing that text, replace
  // would throw and not leave the valid mode in place.
  text.replace(text.find("RunMode = release"), 17, "RunMode = production");
  Configure(text);
  auto child = Start({});
  EXPECT_EQ(ExitCode(child->wait()), 1);
  EXPECT_TRUE(child->err().ends_with("\nunknown RunMode \"production\" (use debug, release or test)\n"))
      << child->err();
  // The mode has to be refused before any listener is started.
  EXPECT_EQ(child->err().find("start http server"), std::string::npos) << child->err();
  EXPECT_EQ(child->out(), "");
}

TEST_F(Executable, InstallsAndRemovesItsUnit) {
  Configure(Configuration("equipment-main-test"));
  auto install = Start({"install"});
  EXPECT_EQ(ExitCode(install->wait()), 0) << install->err();
  EXPECT_EQ(install->out(), "install success\n");
  std::string unit = ReadFile(units_.path() / "equipment-main-test.service");
  // The unit must name the copy that ran the command, not the build it was copied from.
  EXPECT_NE(unit.find("\nExecStart=" + exe_ + "\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nWorkingDirectory=" + app_.path().string() + "\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Description=Equipment service under test\n"), std::string::npos) << unit;

  auto remove = Start({"remove"});
  EXPECT_EQ(ExitCode(remove->wait()), 0) << remove->err();
  EXPECT_EQ(remove->out(), "Uninstall success\n");
  EXPECT_FALSE(std::filesystem::exists(units_.path() / "equipment-main-test.service"));
  // The log covers both processes in order: install reloads and then enables, remove disables and
  // then reloads.
  EXPECT_EQ(systemctl_.calls(),
            "daemon-reload\nenable equipment-main-test.service\ndisable equipment-main-test.service\ndaemon-reload\n");
}

TEST_F(Executable, NoServiceNameMeansNoWrapper) {
  Configure(Configuration(""));
  auto child = Start({"install"});
  EXPECT_EQ(ExitCode(child->wait()), 1);
  EXPECT_EQ(child->out(), "service name is empty service.New() err service name is empty\n");
  EXPECT_EQ(systemctl_.calls(), "");
}

TEST_F(Executable, StopSignalsEndTheRun) {
  Configure(Configuration("equipment-main-test"));
  struct Case {
    std::vector<std::string> args;
    // The last two rows are not the exact commands "install" and "remove", so they start the
    // server like a run without arguments. The empty systemctl log at the end confirms it.
    int signal;
  } cases[] = {{{}, SIGTERM}, {{}, SIGINT}, {{"Install"}, SIGTERM}, {{"REMOVE", "x"}, SIGINT}};
  for (const auto& c : cases) {
    auto child = Start(c.args);
    // A signal sent earlier would meet its default action and kill the child, and ExitCode would
    // then give -1 instead of 0.
    ASSERT_TRUE(child->wait_until([&] { return TakesStopSignals(child->pid()); })) << child->err();
    ::kill(child->pid(), c.signal);
    EXPECT_EQ(ExitCode(child->wait()), 0) << child->err();
    EXPECT_EQ(child->out(), "程序被关闭\n");
  }
  EXPECT_TRUE(std::filesystem::is_directory(app_.path() / "runtime/logs"));
  EXPECT_EQ(systemctl_.calls(), "");
}

constexpr const char* kDate = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

TEST_F(Executable, ServesHttpUntilStopped) {
  HeldPort held(HeldPort::Use::kForServer);
  int port = held.port();
  Configure(Configuration("equipment-main-test", "HttpPort = " + std::to_string(port) + "\nReadTimeout = 30\n"));
  auto child = Start({});
  std::string start_line = "[info] start http server listening port :" + std::to_string(port) + "\n";
  // The port is held for the server by the test, so the child has a known port to announce and to
  // be asked on.
  ASSERT_TRUE(child->wait_until([&] { return child->err().find(start_line) != std::string::npos; })) << child->err();
  std::string status;
  // The start line alone does not prove that connections are accepted yet, so the request is
  // repeated until an answer comes. The last answer stays in status for the check below.
  ASSERT_TRUE(child->wait_until([&] { return !(status = StatusLine(port, "/no/such/route")).empty(); }));
  EXPECT_EQ(status, "HTTP/1.1 404 Not Found");
  // The request's log lines may leave a moment after its answer.
  ASSERT_TRUE(child->wait_until([&] { return child->out().find("map[") != std::string::npos; })) << child->out();
  ::kill(child->pid(), SIGTERM);
  EXPECT_EQ(ExitCode(child->wait()), 0);
  EXPECT_TRUE(child->out().ends_with("\n程序被关闭\n")) << child->out();  // after the request log line
  EXPECT_TRUE(std::regex_search(child->err(), std::regex(std::string("\n") + kDate + "\\[info\\] start http server")))
      << child->err();
}

TEST_F(Executable, ListenersThatCannotStartAreReportedAndNoneLeftEndsTheProcess) {
  HeldPort taken(HeldPort::Use::kTaken);
  std::string port = std::to_string(taken.port());
  struct Case {
    std::string keys;
    std::string error_start;
    // In the third row both ports are the taken one, so nothing is left to serve. In the last row
    // only the https listener fails, for want of its certificate files, and the http one keeps the
    // process alive.
    bool runs_on;  // another listener still serves
  } cases[] = {
      {"HttpPort = " + port + "\n", "[error] http server listening port :" + port + ": ", false},
      {"Https = 1\nHttpsPort = 0\nCrtPath = conf/none.crt\nKeyPath = conf/none.key\n",
       "[error] https server listening port :0: ", false},
      {"Https = 2\nHttpsPort = " + port + "\nHttpPort = " + port + "\nCrtPath = c\nKeyPath = k\n",
       "[error] http server listening port :" + port + ": ", false},
      {"Https = 2\nHttpsPort = 0\nHttpPort = 0\nCrtPath = c\nKeyPath = k\n",
       "[error] https server listening port :0: ", true},
  };
  for (const auto& c : cases) {
    Configure(Configuration("equipment-main-test", c.keys));
    auto child = Start({});
    ASSERT_TRUE(child->wait_until([&] { return child->err().find(c.error_start) != std::string::npos; }))
        << c.keys << child->err();
    // With no listener left the process ends by itself with status 1 and without the closing line,
    // which belongs to a requested stop.
    if (!c.runs_on) {
      EXPECT_EQ(ExitCode(child->wait()), 1) << c.keys;
      EXPECT_EQ(child->out(), "") << c.keys;
      continue;
    }
    // The surviving listener has to be stopped from outside, and the earlier failure does not
    // change the exit status of 0.
    ASSERT_TRUE(child->wait_until([&] { return TakesStopSignals(child->pid()); }));
    ::kill(child->pid(), SIGTERM);
    EXPECT_EQ(ExitCode(child->wait()), 0);
    EXPECT_EQ(child->out(), "程序被关闭\n");
  }
}

}  // namespace
