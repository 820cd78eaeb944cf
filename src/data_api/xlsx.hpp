#pragma once
// The workbook answer: a statement's rows as a one-sheet workbook of text cells.
#include <string>

#include "db_driver/engine.hpp"
#include "db_driver/value.hpp"
#include "e/result.hpp"
#include "file/temp_file.hpp"
#include "workbook/sheet_limits.hpp"

namespace data_api {

// Streams the statement's rows (on the engine) into a workbook with the sheet "Sheet1": a header
// row of column names, then one row per result row, each value converted by its column's type
// and written in its default text form, NULL as an empty cell. The workbook lies in a
// temporary file that the handle removes; the caller sends it as the answer. A result of more
// columns than the sheet's limit, or of more rows than it holds below the header, gives an error
// that names the limit.
e::Result<file::TempFile> QueryByXlsx(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args,
                                      const workbook::SheetLimits& limits = {});

}  // namespace data_api
