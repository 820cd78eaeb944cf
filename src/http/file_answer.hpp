#pragma once
// Answering a request with a file: content type by extension, Content-Length, Last-Modified,
// If-Modified-Since (304) and a single byte range (206, 416 when it cannot be met).
#include <filesystem>

#include "http/context.hpp"

namespace http {

// Answers with the file; false, with nothing written, when it is not a readable regular file.
bool SendFile(Context& ctx, const std::filesystem::path& file);

}  // namespace http
