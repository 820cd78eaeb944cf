/*
 * Answers a request with a query result as a workbook download, building the whole file before it
 * sets any part of the response.
 */
#include "data_api/workbook_answer.hpp"

#include <memory>

#include "data_api/xlsx.hpp"

namespace data_api {

e::Status AnswerWorkbook(http::Context& c, db_driver::Engine& engine, const std::string& sqlstr,
                         const db_driver::Args& args, const WorkbookHeaders& headers) {
  auto book = QueryByXlsx(engine, sqlstr, args);
  if (!book) return book.error();
  auto file = std::make_shared<file::TempFile>(std::move(book).value());
  c.set_header("Content-Type", headers.content_type);
  c.set_header("Content-Disposition", "attachment; filename=" + headers.filename);
  c.set_header("Content-Transfer-Encoding", "binary");
  // The span names the file by its path, so the handle has to outlive this function.
  c.file(200, http::FileSpan{file->path(), 0, file->size()});
  c.response.keep_alive = std::move(file);  // the file goes when the answer has been sent
  return std::nullopt;
}

}  // namespace data_api
