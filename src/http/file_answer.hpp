#pragma once
// Answering a request with a file: content type by extension, Content-Length, Last-Modified,
// If-Modified-Since (304) and a single byte range (206, 416 when it cannot be met).
#include <filesystem>

#include "file/handle.hpp"
#include "http/context.hpp"

namespace http {

// Answers with the file; false, with nothing written, when it is not a readable regular file.
// `opened`, when open, is that file already open for reading: it is checked and sent instead.
bool SendFile(Context& ctx, const std::filesystem::path& file, file::File opened = file::File());

}  // namespace http
