#pragma once
// An uploaded file part opened as an xlsx workbook: a spooled part from its temporary file, a
// part held in memory through a temporary file of its own.
#include <optional>

#include "data_api/xlsxread/workbook.hpp"
#include "e/result.hpp"
#include "file/temp_file.hpp"
#include "http/context.hpp"

namespace data_api {

struct UploadedWorkbook {
  std::optional<file::TempFile> copy;  // the in-memory part written out, kept while the book is read
  xlsxread::Workbook book;
};

e::Result<UploadedWorkbook> OpenUploadedWorkbook(const http::FormFile& part);

}  // namespace data_api
