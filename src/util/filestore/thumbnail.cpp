/*
 * Makes thumbnails with libvips: Thumbnailify opens a stored picture, MakeThumbnail decodes, fits
 * and encodes it, and the resulting bytes are stored under the lower-cased name. The picture is
 * first loaded unshrunk to learn its size, and a large JPEG is then loaded again with a shrink
 * factor. libvips works lazily, so damage in the pixels may show only while encoding. Failures to
 * load, resize or encode all end in the same error text.
 */
#include "util/filestore/thumbnail.hpp"

#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "text/ascii.hpp"
#include "util/filestore/names.hpp"
#include "util/filestore/store.hpp"

namespace util::filestore {

namespace {

enum class Format { kJpeg, kPng, kGif, kNone };

// Expects a lower-cased extension with its dot. MakeThumbnail refuses kNone before the picture is
// read.
Format FormatOf(const std::string& extension) {
  if (extension == ".jpg" || extension == ".jpeg") return Format::kJpeg;
  if (extension == ".png") return Format::kPng;
  if (extension == ".gif") return Format::kGif;
  return Format::kNone;
}

void InitVips() {
  static std::once_flag once;
  // Concurrent callers wait here until the one set-up has finished.
  std::call_once(once, [] {
    vips_init("equipment-service");
    vips_cache_set_max(0);  // every picture is decoded once; nothing is worth keeping
  });
}

// libvips objects are reference-counted GObjects; with this deleter each return path drops its
// reference.
struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
using Image = std::unique_ptr<VipsImage, Unref>;
using Source = std::unique_ptr<VipsSource, Unref>;

e::Error DecodeFailure() {
  // libvips gathers its messages in a buffer that grows from failure to failure, so it is emptied
  // here.
  vips_error_clear();
  return e::Error{"Generate thumbnail fail..."};
}

// The picture from the start of the descriptor; a JPEG shrunk by `shrink` (1, 2, 4 or 8) as it is read.
Image Load(int fd, Format format, int shrink) {
  // MakeThumbnail may load the same descriptor twice, so each load goes back to the start,
  // wherever the last read ended.
  if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  Source source(vips_source_new_from_descriptor(fd));
  if (!source) return nullptr;
  VipsImage* out = nullptr;
  int rc = -1;
  switch (format) {
    // Sequential access suits the single top-to-bottom pass that follows. With fail_on, a
    // truncated file is an error instead of a partly filled picture.
    case Format::kJpeg:
      rc = vips_jpegload_source(source.get(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                "shrink", shrink, nullptr);
      break;
    case Format::kPng:
      rc = vips_pngload_source(source.get(), &out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                               nullptr);
      break;
    // No page count is given, so the loader's default of one frame applies.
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
  // For 4000x3000 and a target of 800x600, 2 leaves 2000x1500 and 4 leaves 1000x750, but 8 would
  // leave 500x375, so the result is 4.
  int shrink = 1;
  while (shrink < 8 && image.width / (static_cast<std::uint64_t>(shrink) * 2) >= target.width &&
         image.height / (static_cast<std::uint64_t>(shrink) * 2) >= target.height)
    shrink *= 2;
  return shrink;
}

// Resampled to exactly the target size.
Image Resize(VipsImage* in, Size target) {
  // Measured on the image as loaded, which may already be shrunk: from 1000x750 to 800x600 both
  // scales are 0.8. They are kept apart because FitBox truncates one side, which can make them
  // differ slightly.
  Size from = SizeOf(in);
  double hscale = static_cast<double>(target.width) / static_cast<double>(from.width);
  double vscale = static_cast<double>(target.height) / static_cast<double>(from.height);
  VipsImage* out = nullptr;
  if (vips_resize(in, &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) != 0) return nullptr;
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
      // A GIF frame holds at most 256 colours, so the blends that resampling creates are
      // approximated by dithering.
      rc = vips_gifsave_buffer(image, &buf, &len, "dither", 1.0, nullptr);
      break;
    case Format::kNone:
      break;
  }
  if (rc != 0) return DecodeFailure();  // pixels are decoded as they are encoded
  // The buffer was allocated by the library, so its bytes are copied out before g_free releases
  // it.
  std::string bytes(static_cast<const char*>(buf), len);
  g_free(buf);
  return bytes;
}

}  // namespace

Size FitBox(Size image, Size box) {
  if (image.width <= box.width && image.height <= box.height) return image;
  Size out = image;
  if (out.width > box.width) {
    // The box is narrower than the image here, so with libvips' int sizes the product fits in 64
    // bits. The minimum of 1 matters for thin pictures: 1000x1 in a 100x100 box would otherwise
    // get height 0.
    out.height = std::max<std::uint64_t>(1, image.height * box.width / image.width);
    out.width = box.width;
  }
  if (out.height > box.height) {
    // Works on the already reduced size: 4000x3000 in an 800x400 box is 800x600 after the first
    // step and 533x400 after this one.
    out.width = std::max<std::uint64_t>(1, out.width * box.height / out.height);
    out.height = box.height;
  }
  return out;
}

e::Result<std::string> MakeThumbnail(const file::File& picture, std::string_view extension, Size box) {
  std::string ext = text::Lower(extension);
  Format format = FormatOf(ext);
  if (format == Format::kNone) return e::Error{"Unsupport file type" + ext};
  // Refused before FitBox, which would bring a side down to 0.
  if (box.width == 0 || box.height == 0) return DecodeFailure();
  InitVips();
  Image image = Load(picture.fd(), format, 1);
  if (!image) return DecodeFailure();
  Size size = SizeOf(image.get());
  // The sides are ints in libvips, so the product cannot wrap. The test stands before the resizing
  // and encoding that draw the pixels.
  if (size.width == 0 || size.height == 0 || size.width * size.height > kMaxPixels) return DecodeFailure();
  Size target = FitBox(size, box);
  // A picture that already fits is still encoded anew, so its bytes may differ from the stored
  // picture's.
  if (target == size) return Encode(image.get(), format);
  int shrink = format == Format::kJpeg ? ShrinkFor(size, target) : 1;
  if (shrink > 1) {
    // The target stays the one computed from the full size; only the input of the resize gets
    // smaller.
    image = Load(picture.fd(), format, shrink);
    if (!image) return DecodeFailure();
  }
  Image resized = Resize(image.get(), target);
  if (!resized) return DecodeFailure();
  return Encode(resized.get(), format);
}

e::Status Thumbnailify(const Folder& pictures, std::string_view name, const Folder& thumbnails, Size box) {
  file::File picture = pictures.OpenFile(name);
  if (!picture.is_open()) return e::Error{"open " + (pictures.path() / std::string(name)).string() + ": not found"};
  auto bytes = MakeThumbnail(picture, Extension(name), box);
  if (!bytes) return bytes.error();
  // The content refers to bytes held in memory, with the spool part left empty.
  return StoreAs(thumbnails, Content{*bytes, {}}, text::Lower(name));
}

}  // namespace util::filestore
