#include "store/thumbnail.hpp"

#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "store/glib_log.hpp"
#include "store/names.hpp"
#include "store/store.hpp"
#include "text/ascii.hpp"

namespace store {

namespace {

enum class Format { kJpeg, kPng, kGif, kNone };

Format FormatOf(const std::string& extension) {
  if (extension == ".jpg" || extension == ".jpeg") return Format::kJpeg;
  if (extension == ".png") return Format::kPng;
  if (extension == ".gif") return Format::kGif;
  return Format::kNone;
}

void InitVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    RouteGlibLog();
    vips_init("equipment-service");
    vips_cache_set_max(0);    // every picture is decoded once; nothing is worth keeping
    vips_concurrency_set(1);  // pictures run side by side as requests; each pipeline's buffers stay few
  });
}

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
using Image = std::unique_ptr<VipsImage, Unref>;
using Source = std::unique_ptr<VipsSource, Unref>;

e::Error DecodeFailure() {
  vips_error_clear();
  return e::Error{"Generate thumbnail fail..."};
}

// The picture from the start of the descriptor, its header read and its pixels decoded only as
// they are asked for; a JPEG shrunk by `shrink` (1, 2, 4 or 8) as it is read.
Image Load(int fd, Format format, int shrink) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  Source source(vips_source_new_from_descriptor(fd));
  if (!source) return nullptr;
  VipsImage* out = nullptr;
  int rc = -1;
  switch (format) {
    case Format::kJpeg:
      rc = vips_jpegload_source(source.get(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                "shrink", shrink, nullptr);
      break;
    case Format::kPng:
      rc = vips_pngload_source(source.get(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                               nullptr);
      break;
    case Format::kGif:
      rc = vips_gifload_source(source.get(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                               nullptr);
      break;
    case Format::kNone:
      break;
  }
  if (rc != 0) {
    if (out) g_object_unref(out);
    return nullptr;
  }
  return Image(out);
}

Size SizeOf(const VipsImage* image) {
  return Size{static_cast<std::uint64_t>(vips_image_get_width(image)),
              static_cast<std::uint64_t>(vips_image_get_height(image))};
}

// The largest JPEG shrink on load that leaves at least the target size.
int ShrinkFor(Size image, Size target) {
  int shrink = 1;
  while (shrink < 8 && image.width / (static_cast<std::uint64_t>(shrink) * 2) >= target.width &&
         image.height / (static_cast<std::uint64_t>(shrink) * 2) >= target.height)
    shrink *= 2;
  return shrink;
}

bool HasFlag(VipsImage* image, const char* name) {
  int value = 0;
  return vips_image_get_typeof(image, name) != 0 && vips_image_get_int(image, name, &value) == 0 && value != 0;
}

// What the header tells of the work of making the thumbnail.
struct Plan {
  Format format = Format::kNone;
  Size size, target;
  int shrink = 1;
  std::uint64_t bands = 0, sample_bytes = 0;
  bool interlaced = false;  // a progressive JPEG or an interlaced PNG: decoded whole before the first row
  bool subsampled = false;  // JPEG chroma at less than full resolution
};

std::optional<Plan> PlanOf(VipsImage* header, Format format, Size box) {
  Plan plan;
  plan.format = format;
  plan.size = SizeOf(header);
  if (plan.size.width == 0 || plan.size.height == 0 || plan.size.width * plan.size.height > kMaxPixels)
    return std::nullopt;
  plan.target = FitBox(plan.size, box);
  if (format == Format::kJpeg && plan.target != plan.size) plan.shrink = ShrinkFor(plan.size, plan.target);
  plan.bands = static_cast<std::uint64_t>(vips_image_get_bands(header));
  plan.sample_bytes = vips_format_sizeof(vips_image_get_format(header));
  plan.interlaced = HasFlag(header, "interlaced");
  const char* chroma = nullptr;
  plan.subsampled = vips_image_get_typeof(header, "jpeg-chroma-subsample") != 0 &&
                    vips_image_get_string(header, "jpeg-chroma-subsample", &chroma) == 0 && chroma &&
                    std::string_view(chroma) != "4:4:4";
  return plan;
}

constexpr std::uint64_t kPipelineBytes = 16ull << 20;  // the pipeline's own buffers, threads and encoder
constexpr std::uint64_t kBufferedRows = 1024;          // rows of the loaded image held in caches at most

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Peak bytes of the decoder's whole-image buffers: the DCT coefficients of every component of a
// progressive JPEG (128 bytes per 8 x 8 block; subsampled chroma counted at half), the pixels of an
// interlaced PNG, the RGBA frame of a GIF.
std::uint64_t WholeImageBytes(const Plan& p) {
  const std::uint64_t pixels = p.size.width * p.size.height;
  switch (p.format) {
    case Format::kJpeg: {
      if (!p.interlaced) return 0;
      std::uint64_t planes = p.bands == 3 && p.subsampled ? 2 : p.bands;
      return CeilDiv(p.size.width, 8) * CeilDiv(p.size.height, 8) * 128 * planes;
    }
    case Format::kPng:
      return p.interlaced ? pixels * p.bands * p.sample_bytes : 0;
    case Format::kGif:
      return pixels * 4;
    case Format::kNone:
      break;
  }
  return 0;
}

std::uint64_t EstimateOf(const Plan& p) {
  Size loaded{CeilDiv(p.size.width, static_cast<std::uint64_t>(p.shrink)),
              CeilDiv(p.size.height, static_cast<std::uint64_t>(p.shrink))};
  std::uint64_t bands = p.format == Format::kGif ? 4 : p.bands;  // GIF frames decode to RGBA
  std::uint64_t row = loaded.width * bands * p.sample_bytes;
  std::uint64_t rows = row * std::min(loaded.height, kBufferedRows) * 5 / 4;
  std::uint64_t output = p.target.width * p.target.height * 4;
  return kPipelineBytes + WholeImageBytes(p) + rows + output;
}

// A box shrink by an integer factor along one axis, leaving at least twice the target for the
// final resampling.
Image ShrinkAxis(Image in, std::uint64_t from, std::uint64_t to, bool across) {
  const std::uint64_t factor = from / to / 2;
  if (factor < 2) return in;
  VipsImage* out = nullptr;
  int rc = across ? vips_shrinkh(in.get(), &out, static_cast<int>(factor), "ceil", TRUE, nullptr)
                  : vips_shrinkv(in.get(), &out, static_cast<int>(factor), "ceil", TRUE, nullptr);
  if (rc != 0) return nullptr;
  return Image(out);
}

// Resampled to exactly the target size. Rows are narrowed first, as they are read, so that what
// the vertical step holds is already small.
Image Resize(Image in, Size target) {
  in = ShrinkAxis(std::move(in), SizeOf(in.get()).width, target.width, true);
  if (!in) return nullptr;
  in = ShrinkAxis(std::move(in), SizeOf(in.get()).height, target.height, false);
  if (!in) return nullptr;
  Size from = SizeOf(in.get());
  double hscale = static_cast<double>(target.width) / static_cast<double>(from.width);
  double vscale = static_cast<double>(target.height) / static_cast<double>(from.height);
  VipsImage* out = nullptr;
  if (vips_resize(in.get(), &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0)
    return nullptr;
  Image resized(out);
  if (SizeOf(resized.get()) == target) return resized;
  // Rounding inside the resampler may leave a pixel more or less: cut or repeat the edge.
  auto w = static_cast<int>(target.width), h = static_cast<int>(target.height);
  VipsImage* fixed = nullptr;
  if (vips_embed(resized.get(), &fixed, 0, 0, w, h, "extend", VIPS_EXTEND_COPY, nullptr) != 0) return nullptr;
  return Image(fixed);
}

e::Result<std::string> Encode(VipsImage* image, Format format) {
  void* buf = nullptr;
  std::size_t len = 0;
  int rc = -1;
  switch (format) {
    case Format::kJpeg:
      rc = vips_jpegsave_buffer(image, &buf, &len, "Q", 75, nullptr);
      break;
    case Format::kPng:
      rc = vips_pngsave_buffer(image, &buf, &len, nullptr);
      break;
    case Format::kGif:
      rc = vips_gifsave_buffer(image, &buf, &len, "dither", 1.0, nullptr);
      break;
    case Format::kNone:
      break;
  }
  if (rc != 0) return DecodeFailure();  // pixels are decoded as they are encoded
  std::string bytes(static_cast<const char*>(buf), len);
  g_free(buf);
  return bytes;
}

}  // namespace

Size FitBox(Size image, Size box) {
  if (image.width <= box.width && image.height <= box.height) return image;
  Size out = image;
  if (out.width > box.width) {
    out.height = std::max<std::uint64_t>(1, image.height * box.width / image.width);
    out.width = box.width;
  }
  if (out.height > box.height) {
    out.width = std::max<std::uint64_t>(1, out.width * box.height / out.height);
    out.height = box.height;
  }
  return out;
}

namespace {

struct Opened {
  Image header;
  Plan plan;
};

e::Result<Opened> OpenPicture(const file::File& picture, std::string_view extension, Size box) {
  std::string ext = text::Lower(extension);
  Format format = FormatOf(ext);
  if (format == Format::kNone) return e::Error{"Unsupport file type" + ext};
  if (box.width == 0 || box.height == 0) return DecodeFailure();
  InitVips();
  Image header = Load(picture.fd(), format, 1);
  if (!header) return DecodeFailure();
  auto plan = PlanOf(header.get(), format, box);
  if (!plan) return DecodeFailure();
  return Opened{std::move(header), *plan};
}

}  // namespace

e::Result<std::uint64_t> EstimateDecode(const file::File& picture, std::string_view extension, Size box) {
  auto opened = OpenPicture(picture, extension, box);
  if (!opened) return opened.error();
  return EstimateOf(opened->plan);
}

e::Result<std::string> MakeThumbnail(const file::File& picture, std::string_view extension, Size box,
                                     app::DecodeBudget& budget, app::DecodeBudget::Deadline deadline) {
  auto opened = OpenPicture(picture, extension, box);
  if (!opened) return opened.error();
  const Plan& plan = opened->plan;
  auto hold = budget.Take(EstimateOf(plan), deadline);
  if (!hold) return DecodeFailure();
  Image image = std::move(opened->header);
  if (plan.target == plan.size) return Encode(image.get(), plan.format);
  if (plan.shrink > 1) {
    image = Load(picture.fd(), plan.format, plan.shrink);
    if (!image) return DecodeFailure();
  }
  Image resized = Resize(std::move(image), plan.target);
  if (!resized) return DecodeFailure();
  return Encode(resized.get(), plan.format);
}

e::Status Thumbnailify(const Folder& pictures, std::string_view name, const Folder& thumbnails, Size box,
                       app::DecodeBudget& budget, app::DecodeBudget::Deadline deadline) {
  file::File picture = pictures.OpenFile(name);
  if (!picture.is_open()) return e::Error{"open " + (pictures.path() / std::string(name)).string() + ": not found"};
  auto bytes = MakeThumbnail(picture, Extension(name), box, budget, deadline);
  if (!bytes) return bytes.error();
  return StoreAs(thumbnails, Content{*bytes, {}}, text::Lower(name));
}

}  // namespace store
