// The peak memory of thumbnails of large pictures, each made in a process of its own (this test
// binary, running only the disabled child test below) and read from its VmHWM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/decode_budget.hpp"
#include "setting/megabytes.hpp"
#include "store/thumbnail.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr store::Size kBox{200, 200};
using setting::kMiB;
// A sanitizer's shadow memory and redzones count in VmHWM, so the growth says nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPeakIsTheProgram = false;
#else
constexpr bool kPeakIsTheProgram = true;
#endif

std::uint64_t PeakBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// Run by the parent test in a process of its own: the thumbnail of THUMB_PICTURE, with the peak
// before and after, the estimate and the thumbnail's size written to THUMB_REPORT.
TEST(ThumbnailChild, DISABLED_MakesOneThumbnail) {
  const char* picture = std::getenv("THUMB_PICTURE");
  const char* report = std::getenv("THUMB_REPORT");
  ASSERT_TRUE(picture && report);
  std::string ext = fs::path(picture).extension().string();
  std::uint64_t before = PeakBytes();
  file::File in(::open(picture, O_RDONLY | O_CLOEXEC));
  auto estimate = store::EstimateDecode(in, ext, kBox);
  ASSERT_TRUE(estimate);
  app::DecodeBudget budget(*estimate);
  auto thumb = store::MakeThumbnail(in, ext, kBox, budget, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(thumb) << thumb.error().message;
  std::uint64_t after = PeakBytes();
  VipsImage* image = vips_image_new_from_buffer(thumb->data(), thumb->size(), "", nullptr);
  ASSERT_TRUE(image);
  std::ofstream(report) << before << ' ' << after << ' ' << *estimate << ' ' << vips_image_get_width(image) << ' '
                        << vips_image_get_height(image) << '\n';
  g_object_unref(image);
}

struct Child {
  pid_t pid = -1;
  fs::path report;
};

Child Spawn(const fs::path& picture, const fs::path& report) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args{self, "--gtest_also_run_disabled_tests",
                                "--gtest_filter=ThumbnailChild.DISABLED_MakesOneThumbnail"};
  std::vector<std::string> env{"THUMB_PICTURE=" + picture.string(), "THUMB_REPORT=" + report.string()};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
  };
  auto argv = pointers(args);
  auto envp = pointers(env);
  Child child{-1, report};
  if (posix_spawn(&child.pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
  return child;
}

struct Report {
  std::uint64_t before = 0, after = 0, estimate = 0;
  int width = 0, height = 0;
};

Report Wait(const Child& child) {
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, 0), child.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.report;
  Report r;
  std::ifstream(child.report) >> r.before >> r.after >> r.estimate >> r.width >> r.height;
  return r;
}

void Save(VipsImage* image, const fs::path& path, const std::string& options) {
  ASSERT_EQ(vips_image_write_to_file(image, (path.string() + options).c_str(), nullptr), 0) << vips_error_buffer();
}

// A flat picture of w x h pixels, 3 bands, saved as `path` with the saver's options.
void FlatPicture(int w, int h, const fs::path& path, const std::string& options) {
  VipsImage* black = nullptr;
  VipsImage* flat = nullptr;
  ASSERT_EQ(vips_black(&black, w, h, "bands", 3, nullptr), 0);
  ASSERT_EQ(vips_linear1(black, &flat, 1.0, 120.0, "uchar", TRUE, nullptr), 0);
  Save(flat, path, options);
  g_object_unref(flat);
  g_object_unref(black);
}

// The three large pictures, each within its estimate (which the budget holds for it) and each
// estimate within a fixed bound.
TEST(ThumbnailMemory, LargePicturesStayWithinTheirEstimates) {
  vips_init("thumbnail-memory-test");
  fs::path dir = fs::temp_directory_path() / ("thumbnail-memory-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string name;
    int w, h;
    std::string options;
    std::uint64_t bound;  // of the estimate
    int tw, th;
  };
  const std::vector<Case> cases{
      {"progressive.jpg", 10000, 10000, "[interlace]", 480 * kMiB, 200, 200},
      {"wide.png", 999999, 100, "[compression=1]", 480 * kMiB, 200, 1},
      {"large.gif", 8000, 8000, "", 360 * kMiB, 200, 200},
  };
  std::vector<Child> children;
  for (const auto& c : cases) {
    FlatPicture(c.w, c.h, dir / c.name, c.options);
    children.push_back(Spawn(dir / c.name, dir / (c.name + ".report")));
    ASSERT_GT(children.back().pid, 0);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    Report r = Wait(children[i]);
    EXPECT_EQ(r.width, c.tw) << c.name;
    EXPECT_EQ(r.height, c.th) << c.name;
    EXPECT_GT(r.after, r.before) << c.name;
    RecordProperty(c.name,
                   std::to_string((r.after - r.before) / kMiB) + " MiB of " + std::to_string(r.estimate / kMiB));
    if constexpr (kPeakIsTheProgram) {
      EXPECT_LE(r.after - r.before, r.estimate) << c.name << ": " << (r.after - r.before) / kMiB << " MiB";
    }
    EXPECT_LE(r.estimate, c.bound) << c.name << ": " << r.estimate / kMiB << " MiB";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
