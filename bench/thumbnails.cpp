// Thumbnails of 50 pictures of 4000 x 3000 made here, 8 at a time, into a 200 x 200 box: pictures
// per second and the peak memory of this process; then the same files through vipsthumbnail
// (when it is installed), 8 processes at a time, for comparison.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "logging/console.hpp"
#include "util/filestore/folder.hpp"
#include "util/filestore/thumbnail.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kPictures = 50;
constexpr int kParallel = 8;

// "p<i>.jpg" (appended piece by piece: GCC 12 misreads "p" + std::to_string(i) as an overlap).
std::string PictureName(int i) {
  std::string name = "p";
  name += std::to_string(i);
  name += ".jpg";
  return name;
}

void MakePictures(const fs::path& dir) {
  VipsImage* noise = nullptr;
  VipsImage* picture = nullptr;
  vips_gaussnoise(&noise, 4000, 3000, "mean", 128.0, "sigma", 40.0, nullptr);
  vips_bandjoin_const1(noise, &picture, 0.0, nullptr);
  VipsImage* rgb = nullptr;
  vips_bandjoin_const1(picture, &rgb, 64.0, nullptr);
  VipsImage* bytes = nullptr;
  vips_cast_uchar(rgb, &bytes, nullptr);
  for (int i = 0; i < kPictures; ++i) {
    auto path = (dir / PictureName(i)).string();
    vips_jpegsave(bytes, path.c_str(), "Q", 85, nullptr);
  }
  for (VipsImage* image : {noise, picture, rgb, bytes}) g_object_unref(image);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double OurRate(const fs::path& dir) {
  auto pictures = util::filestore::Folder::Open(dir, "", false);
  auto thumbs = util::filestore::Folder::Open(dir / "ours", "", true);
  if (!pictures || !thumbs) return 0;
  std::atomic<int> next{0}, failed{0};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&] {
      for (int i; (i = next++) < kPictures;) {
        if (util::filestore::Thumbnailify(*pictures, PictureName(i), *thumbs, {200, 200})) ++failed;
      }
    });
  }
  for (auto& t : workers) t.join();
  double s = Seconds(start);
  if (failed) logging::WriteStdout(std::to_string(failed.load()) + " thumbnails failed");
  return kPictures / s;
}

double ToolRate(const fs::path& dir) {
  std::atomic<int> next{0}, failed{0};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&] {
      for (int i; (i = next++) < kPictures;) {
        std::string in = (dir / PictureName(i)).string();
        std::string out = (dir / "tool" / PictureName(i)).string() + "[Q=75]";
        std::vector<std::string> args{"vipsthumbnail", in, "-s", "200x200", "-o", out};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
          ++failed;
      }
    });
  }
  for (auto& t : workers) t.join();
  if (failed) return 0;
  return kPictures / Seconds(start);
}

}  // namespace

int main() {
  if (vips_init("bench_thumbnails") != 0) return 1;
  fs::path dir = fs::temp_directory_path() / ("bench-thumbnails-" + std::to_string(::getpid()));
  fs::create_directories(dir / "tool");
  MakePictures(dir);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  double ours = OurRate(dir);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  double tool = ToolRate(dir);
  auto fixed = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return std::string(buf);
  };
  logging::WriteStdout("service thumbnails: " + fixed(ours) + " pictures/s, peak memory " +
                       fixed(static_cast<double>(after.ru_maxrss) / 1024) + " MB (" +
                       fixed(static_cast<double>(before.ru_maxrss) / 1024) + " MB before)");
  if (tool > 0)
    logging::WriteStdout("vipsthumbnail: " + fixed(tool) + " pictures/s; ratio " + fixed(ours / tool) +
                         " (target at least 0.9)");
  else
    logging::WriteStdout("vipsthumbnail not run (Debian package libvips-tools)");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
