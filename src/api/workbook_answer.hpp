#pragma once
// The workbook answer of the read handlers ("returntype" "xlsx").
#include <string>

#include "e/result.hpp"
#include "http/context.hpp"
#include "models/value.hpp"

namespace api {

// Builds the statement's workbook on the shared engine and sends it as Workbook.xlsx; on an
// error nothing is written and the error is returned.
e::Status AnswerWorkbook(http::Context& c, const std::string& sqlstr, const models::Args& args);

}  // namespace api
