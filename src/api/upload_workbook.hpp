#pragma once
// An uploaded file part opened as an xlsx workbook: a spooled part from its temporary file, a
// part held in memory through a temporary file of its own.
#include <optional>

#include "e/result.hpp"
#include "file/temp_file.hpp"
#include "http/context.hpp"
#include "util/xlsxread/workbook.hpp"

namespace api {

struct UploadedWorkbook {
  std::optional<file::TempFile> copy;  // the in-memory part written out, kept while the book is read
  util::xlsxread::Workbook book;
};

e::Result<UploadedWorkbook> OpenUploadedWorkbook(const http::FormFile& part);

}  // namespace api
