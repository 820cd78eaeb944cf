// A client that goes away during a download: the connection and the answer's file are freed
// within the write time-out, with nothing else happening on the server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "file/temp_file.hpp"
#include "http/server_support.hpp"

namespace {

using namespace std::chrono_literals;
using testhttp::Client;
using testhttp::RequestText;
using testhttp::RunningServer;

constexpr std::size_t kFileSize = 32u << 20;  // more than the socket buffers hold

// The descriptors of this process open on files below `dir`.
int OpenBelow(const std::filesystem::path& dir) {
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(dir.string(), 0) == 0) ++open;
  }
  return open;
}

bool NoneOpenBelow(const std::filesystem::path& dir) {
  for (int i = 0; i < 3000 && OpenBelow(dir) > 0; ++i) std::this_thread::sleep_for(10ms);
  return OpenBelow(dir) == 0;
}

TEST(ServerDownload, AClientThatLeavesFreesTheConnectionAndTheFile) {
  auto dir = std::filesystem::temp_directory_path() / ("download-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto options = RunningServer::Loopback();
  options.workers = 1;
  options.write_timeout = 1s;
  RunningServer server(
      [&](http::Context& ctx) {
        auto file = file::TempFile::Create(dir, "answer");
        ASSERT_TRUE(file);
        ASSERT_FALSE(file->Write(std::string(kFileSize, 'x')));
        auto kept = std::make_shared<file::TempFile>(std::move(file).value());
        ctx.file(200, http::FileSpan{kept->path(), 0, kFileSize});
        ctx.response.keep_alive = std::move(kept);  // removed once the answer is through
      },
      options);
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "the client resets" : "the client stops reading");
    Client client(server.port());
    ASSERT_FALSE(client.Send(RequestText("GET", "/download")));
    EXPECT_GE(client.ReadSlowly(64 * 1024, 0ms, 1u << 20), 1u << 20);
    if (reset) client.Reset();
    EXPECT_TRUE(NoneOpenBelow(dir));  // the write time-out ends a client that stopped reading
    if (!reset) {
      EXPECT_TRUE(client.ServerClosed());
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
