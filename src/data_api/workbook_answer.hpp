#pragma once
// The workbook answer of the read handlers ("returntype" "xlsx").
#include <string>

#include "db_driver/engine.hpp"
#include "db_driver/value.hpp"
#include "e/result.hpp"
#include "http/context.hpp"

namespace data_api {

// How the workbook goes out: its media type and file name.
struct WorkbookHeaders {
  std::string content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  std::string filename = "Workbook.xlsx";
};

// Builds the statement's workbook on the engine and sends it as an attachment; on an
// error nothing is written and the error is returned.
e::Status AnswerWorkbook(http::Context& c, db_driver::Engine& engine, const std::string& sqlstr,
                         const db_driver::Args& args, const WorkbookHeaders& headers = {});

}  // namespace data_api
