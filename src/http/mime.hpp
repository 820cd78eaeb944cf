#pragma once
// Content types of answered files, by file name extension.
#include <filesystem>
#include <string_view>

namespace http {

// The content type for a file name ("application/octet-stream" for an unknown extension).
std::string_view ContentTypeFor(const std::filesystem::path& file);

}  // namespace http
