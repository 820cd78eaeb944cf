// Thumbnails into a 200 x 200 box against vipsthumbnail making the same size from the same file:
// a 4000 x 3000 baseline JPEG and a 4000 x 3000 PNG, each made 5 times in a fresh process by
// either, with the median time and the largest peak RSS and their ratios.
//   bench_thumbnails                       the table
//   bench_thumbnails one PICTURE           one thumbnail in this process (what the table times)
//   bench_thumbnails progressive PATH GREY [444]   a flat 10000 x 10000 progressive JPEG
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/decode_budget.hpp"
#include "console/console.hpp"
#include "store/thumbnail.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 5;
constexpr store::Size kBox{200, 200};

bool Save(VipsImage* image, const std::string& path) {
  return vips_image_write_to_file(image, path.c_str(), nullptr) == 0;
}

bool NoisePicture(const std::string& path) {
  VipsImage* noise = nullptr;
  VipsImage* bytes = nullptr;
  VipsImage* rgb = nullptr;
  if (vips_gaussnoise(&noise, 4000, 3000, "mean", 128.0, "sigma", 40.0, nullptr) ||
      vips_cast_uchar(noise, &bytes, nullptr))
    return false;
  VipsImage* bands[] = {bytes, bytes, bytes};
  bool ok = vips_bandjoin(bands, &rgb, 3, nullptr) == 0 && Save(rgb, path);
  for (VipsImage* image : {noise, bytes, rgb})
    if (image) g_object_unref(image);
  return ok;
}

int Progressive(const std::string& path, double grey, bool full_chroma) {
  VipsImage* black = nullptr;
  VipsImage* flat = nullptr;
  if (vips_black(&black, 10000, 10000, "bands", 3, nullptr) ||
      vips_linear1(black, &flat, 1.0, grey, "uchar", TRUE, nullptr))
    return 1;
  int rc = vips_jpegsave(flat, path.c_str(), "interlace", TRUE, "subsample_mode",
                         full_chroma ? VIPS_FOREIGN_SUBSAMPLE_OFF : VIPS_FOREIGN_SUBSAMPLE_AUTO, nullptr);
  g_object_unref(flat);
  g_object_unref(black);
  return rc == 0 ? 0 : 1;
}

int One(const std::string& path) {
  file::File picture(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  app::DecodeBudget budget(4ull << 30);
  auto thumb = store::MakeThumbnail(picture, fs::path(path).extension().string(), kBox, budget,
                                    std::chrono::steady_clock::now() + std::chrono::seconds(60));
  return thumb ? 0 : 1;
}

struct Run {
  double seconds = 0;
  double peak_mb = 0;
  bool ok = false;
};

// ru_maxrss of a child carries the RSS of the process it was spawned from, so each run goes
// through /usr/bin/time, which is small, and its %M (kilobytes) is read back.
Run Spawn(const std::vector<std::string>& command, const fs::path& peak_file) {
  std::vector<std::string> args{"/usr/bin/time", "-f", "%M", "-o", peak_file.string()};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream(peak_file) >> run.peak_mb;
  run.peak_mb /= 1024;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.peak_mb > 0;
  return run;
}

// Median time and largest peak of kRuns runs; not ok when one failed.
Run Measure(const std::vector<std::string>& args, const fs::path& peak_file) {
  std::vector<double> times;
  Run summary{0, 0, true};
  for (int i = 0; i < kRuns; ++i) {
    Run r = Spawn(args, peak_file);
    summary.ok = summary.ok && r.ok;
    summary.peak_mb = std::max(summary.peak_mb, r.peak_mb);
    times.push_back(r.seconds);
  }
  std::sort(times.begin(), times.end());
  summary.seconds = times[times.size() / 2];
  return summary;
}

std::string Fixed(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

void Row(const std::string& name, const Run& ours, const Run& tool) {
  if (!ours.ok || !tool.ok) {
    console::WriteStdout(name + ": " + (ours.ok ? "vipsthumbnail" : "the service's path") + " failed");
    return;
  }
  console::WriteStdout("| " + name + " | " + Fixed(ours.seconds, 3) + " | " + Fixed(tool.seconds, 3) + " | " +
                       Fixed(ours.seconds / tool.seconds, 2) + " | " + Fixed(ours.peak_mb, 1) + " | " +
                       Fixed(tool.peak_mb, 1) + " | " + Fixed(ours.peak_mb / tool.peak_mb, 2) + " |");
}

int Table(const std::string& self) {
  fs::path dir = fs::temp_directory_path() / ("bench-thumbnails-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<std::string> names{"baseline.jpg", "picture.png"};
  for (const auto& name : names) {
    if (!NoisePicture((dir / name).string())) return 1;
  }
  console::WriteStdout("4000 x 3000 into 200 x 200, median of " + std::to_string(kRuns) +
                       " fresh processes each (targets: both ratios at most 1.2)");
  console::WriteStdout(
      "| picture | ours s | vipsthumbnail s | time ratio | ours MB | vipsthumbnail MB | memory ratio |");
  console::WriteStdout("|---|---|---|---|---|---|---|");
  for (const auto& name : names) {
    std::string in = (dir / name).string();
    std::string out = (dir / ("tool-" + name)).string() + (name.ends_with(".jpg") ? "[Q=75]" : "");
    Run ours = Measure({self, "one", in}, dir / "peak");
    Run tool = Measure({"/usr/bin/vipsthumbnail", in, "-s", "200x200", "-o", out}, dir / "peak");
    Row(name, ours, tool);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (vips_init("bench_thumbnails") != 0) return 1;
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 3 && args[1] == "one") return One(args[2]);
  if (args.size() >= 4 && args[1] == "progressive")
    return Progressive(args[2], std::atof(args[3].c_str()), args.size() > 4 && args[4] == "444");
  return Table(fs::read_symlink("/proc/self/exe").string());
}
