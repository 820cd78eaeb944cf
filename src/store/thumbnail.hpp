#pragma once
// Thumbnails: a picture scaled into a box, in its own format, and stored beside its twins.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/decode_budget.hpp"
#include "e/result.hpp"
#include "file/handle.hpp"
#include "store/folder.hpp"

namespace store {

struct Size {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool operator==(const Size&) const = default;
};

// Pictures with more pixels than this are not decoded.
inline constexpr std::uint64_t kMaxPixels = 100'000'000;

// The size of an image fitted into the box: as it is when it fits; else the width brought to the
// box's (the height scaled, truncated, at least 1), then the height likewise when still too tall.
Size FitBox(Size image, Size box);

// The bytes that making the thumbnail of the picture open in `picture` is expected to hold at its
// peak, from the picture's header: its size, bands and sample size, and whether the decoder needs
// the whole image first (progressive JPEG, interlaced PNG, GIF frames). Errors as MakeThumbnail's.
e::Result<std::uint64_t> EstimateDecode(const file::File& picture, std::string_view extension, Size box);

// The picture open in `picture` decoded by its extension (lower-cased: ".jpg", ".jpeg", ".png",
// ".gif", of a GIF its first frame), fitted into the box with a Lanczos-3 kernel and encoded in
// the same format (JPEG at quality 75). A JPEG is shrunk as it is read where the fit allows. The
// estimate of EstimateDecode is held from `budget` while the thumbnail is made. Errors:
// "Unsupport file type" directly followed by the extension; "Generate thumbnail fail..." for a
// picture that cannot be decoded, has more than kMaxPixels pixels, a box without area, or an
// estimate that passes the budget's limit or finds no room before the deadline.
e::Result<std::string> MakeThumbnail(const file::File& picture, std::string_view extension, Size box,
                                     app::DecodeBudget& budget, app::DecodeBudget::Deadline deadline);

// The thumbnail of the picture `name` of `pictures`, stored under the lower-cased name in `thumbnails`.
e::Status Thumbnailify(const Folder& pictures, std::string_view name, const Folder& thumbnails, Size box,
                       app::DecodeBudget& budget, app::DecodeBudget::Deadline deadline);

}  // namespace store
