#pragma once
// Writes an indicator workbook: into a temporary file beside the target, then renamed over it, so
// a reader sees the old file or the whole new one. Builds of one file name are serialised by
// their callers (file::NameLock).
#include <filesystem>

#include "e/result.hpp"
#include "indicator/book.hpp"

namespace indicator {

// Saves the book at `target` (mode 0644); an existing file is replaced only once the new one
// is complete.
e::Status SaveBook(const Book& book, const std::filesystem::path& target);
// An on-demand build's save: its folder checked (made one level deep; a failure printed), the
// book saved at `target` (a failure printed and given); the path of the saved file.
e::Result<std::filesystem::path> SaveDownload(const Book& book, const std::filesystem::path& target);

}  // namespace indicator
