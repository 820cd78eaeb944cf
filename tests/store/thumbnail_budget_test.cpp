// Thumbnails take their estimated decoding memory from a budget: refused when it passes the limit
// alone, made one after the other when two do not fit together, refused after the deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/decode_budget.hpp"
#include "file/handle.hpp"
#include "logging/log_fixture.hpp"
#include "store/thumbnail.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::DecodeBudget;

constexpr store::Size kBox{200, 200};

DecodeBudget::Deadline In(std::chrono::milliseconds ms) { return std::chrono::steady_clock::now() + ms; }

class ThumbnailBudget : public ::testing::Test {
 protected:
  void SetUp() override { vips_init("thumbnail-budget-test"); }

  // A w x h noise picture saved as `name` with the saver's options (e.g. "[interlace]").
  fs::path Picture(const std::string& name, int w, int h, const std::string& options = "") {
    VipsImage* noise = nullptr;
    VipsImage* bytes = nullptr;
    VipsImage* rgb = nullptr;
    EXPECT_EQ(vips_gaussnoise(&noise, w, h, "mean", 128.0, "sigma", 40.0, nullptr), 0);
    EXPECT_EQ(vips_cast_uchar(noise, &bytes, nullptr), 0);
    VipsImage* bands[] = {bytes, bytes, bytes};
    EXPECT_EQ(vips_bandjoin(bands, &rgb, 3, nullptr), 0);
    fs::path path = dir_.root() / name;
    EXPECT_EQ(vips_image_write_to_file(rgb, (path.string() + options).c_str(), nullptr), 0) << vips_error_buffer();
    for (VipsImage* image : {noise, bytes, rgb}) g_object_unref(image);
    return path;
  }

  static file::File Open(const fs::path& path) { return file::File(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

  static std::uint64_t Estimate(const fs::path& path) {
    auto estimate = store::EstimateDecode(Open(path), path.extension().string(), kBox);
    EXPECT_TRUE(estimate);
    return estimate ? *estimate : 0;
  }

  static e::Result<std::string> Make(const fs::path& path, DecodeBudget& budget,
                                     DecodeBudget::Deadline deadline = In(10s)) {
    return store::MakeThumbnail(Open(path), path.extension().string(), kBox, budget, deadline);
  }

  logtest::ProgramDir dir_;
};

TEST_F(ThumbnailBudget, AnEstimatePastTheLimitCannotBeMade) {
  fs::path picture = Picture("a.jpg", 1600, 1200);
  std::uint64_t estimate = Estimate(picture);
  DecodeBudget tight(estimate - 1);
  auto refused = Make(picture, tight);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Generate thumbnail fail...");
  DecodeBudget exact(estimate);
  EXPECT_TRUE(Make(picture, exact));
  EXPECT_EQ(exact.held(), 0u);
}

// Whole-image decoding shows in the estimate: the DCT coefficients of a progressive JPEG, the
// pixels of an interlaced PNG.
TEST_F(ThumbnailBudget, EstimatesCountWhatTheDecoderBuffersWhole) {
  const std::uint64_t pixels = 1000 * 1000;
  std::uint64_t baseline = Estimate(Picture("b.jpg", 1000, 1000));
  std::uint64_t progressive = Estimate(Picture("p.jpg", 1000, 1000, "[interlace]"));
  std::uint64_t progressive444 = Estimate(Picture("f.jpg", 1000, 1000, "[interlace,subsample-mode=off]"));
  EXPECT_GE(progressive - baseline, pixels * 3);  // 4:2:0: 1.5 planes of 2 bytes a coefficient
  EXPECT_GE(progressive444 - baseline, pixels * 6);
  std::uint64_t png = Estimate(Picture("b.png", 1000, 1000));
  std::uint64_t interlaced = Estimate(Picture("i.png", 1000, 1000, "[interlace]"));
  EXPECT_GE(interlaced - png, pixels * 3);
}

// With room for one, two thumbnails asked for at once are made one after the other.
TEST_F(ThumbnailBudget, PicturesWaitForRoom) {
  fs::path picture = Picture("c.png", 2000, 1500);
  const std::uint64_t estimate = Estimate(picture);
  DecodeBudget budget(estimate + estimate / 2);
  auto blocker = budget.Take(budget.limit(), In(0ms));
  ASSERT_TRUE(blocker);

  // The deadlines and the wait below only end a broken build: a loaded machine reads two headers
  // and makes two thumbnails in a fraction of them.
  std::atomic<int> made{0};
  std::vector<std::thread> makers;
  for (int i = 0; i < 2; ++i) makers.emplace_back([&] { made += Make(picture, budget, In(60s)) ? 1 : 0; });
  for (auto until = In(30s); budget.waiting() != 2 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(2ms);
  ASSERT_EQ(budget.waiting(), 2u);

  std::atomic<bool> done{false};
  std::uint64_t most = 0;
  bool one_waited = false;
  std::thread watcher([&] {
    while (!done) {
      most = std::max(most, budget.held());
      one_waited = one_waited || (budget.held() == estimate && budget.waiting() == 1);
      std::this_thread::yield();
    }
  });
  blocker.reset();
  for (auto& t : makers) t.join();
  done = true;
  watcher.join();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(most, estimate);
  EXPECT_TRUE(one_waited);
  EXPECT_EQ(budget.held(), 0u);
}

TEST_F(ThumbnailBudget, APictureWaitingPastItsDeadlineCannotBeMade) {
  fs::path picture = Picture("d.gif", 400, 300);
  DecodeBudget budget(Estimate(picture));
  auto blocker = budget.Take(1, In(0ms));
  ASSERT_TRUE(blocker);
  auto start = std::chrono::steady_clock::now();
  auto late = Make(picture, budget, In(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, "Generate thumbnail fail...");
  EXPECT_EQ(budget.held(), 1u);
  EXPECT_EQ(budget.waiting(), 0u);
}

}  // namespace
