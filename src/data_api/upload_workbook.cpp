/*
 * Opens an uploaded part as a workbook, and hands any temporary copy to the caller together with
 * the book.
 */
#include "data_api/upload_workbook.hpp"

namespace data_api {

e::Result<UploadedWorkbook> OpenUploadedWorkbook(const http::FormFile& part) {
  std::optional<file::TempFile> copy;
  std::filesystem::path path = part.spool;
  if (!part.spooled()) {
    auto temp = file::TempFile::CreateInTemp("upload-", ".xlsx");
    if (!temp) return temp.error();
    if (auto err = temp->Write(part.data)) return *err;
    temp->Close();
    // The path is taken before the handle is moved into copy.
    path = temp->path();
    copy.emplace(std::move(*temp));
  }
  auto book = xlsxread::Workbook::Open(path);
  if (!book) return book.error();
  return UploadedWorkbook{std::move(copy), std::move(*book)};
}

}  // namespace data_api
