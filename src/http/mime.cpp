/*
 * Finds a content type by binary search in a constant table, keyed by the lowered extension with
 * its dot. The views given out point to string literals, so they stay valid for the whole run.
 */
#include "http/mime.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "text/ascii.hpp"

namespace http {

namespace {

// Keys must be in lower case, since the lookup lowers the extension and compares exactly. A new
// row goes in at its sorted place and the array size grows with it: a size too small does not
// compile, and one too large leaves empty pairs at the end, which break the sort check.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kTypes{{
    {".7z", "application/x-7z-compressed"},
    {".avi", "video/x-msvideo"},
    {".bmp", "image/bmp"},
    {".css", "text/css; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".eot", "application/vnd.ms-fontobject"},
    {".gif", "image/gif"},
    {".gz", "application/gzip"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/x-icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".md", "text/markdown; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".mov", "video/quicktime"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".otf", "font/otf"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".rar", "application/vnd.rar"},
    {".svg", "image/svg+xml"},
    {".tar", "application/x-tar"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".wav", "audio/wav"},
    {".webm", "video/webm"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".xml", "text/xml; charset=utf-8"},
    {".yaml", "application/yaml"},
    {".zip", "application/zip"},
}};
// Checked at compile time, because a binary search over unsorted rows would miss some extensions
// without any error.
static_assert(std::is_sorted(kTypes.begin(), kTypes.end()), "kTypes must stay sorted for the lookup");

}  // namespace

std::string_view ContentTypeFor(const std::filesystem::path& file) {
  // Only the last extension counts: "a.tar.gz" is looked up as ".gz". A name such as ".png" has no
  // extension and gets the default type.
  std::string ext = text::Lower(file.extension().string());
  auto it = std::lower_bound(kTypes.begin(), kTypes.end(), ext,
                             [](const auto& entry, const std::string& key) { return entry.first < key; });
  // lower_bound gives the first key not less than ext, which may be another one: ".jpe" lands on
  // ".jpeg", hence the test for equality.
  if (it != kTypes.end() && it->first == ext) return it->second;
  return "application/octet-stream";
}

}  // namespace http
