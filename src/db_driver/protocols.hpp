#pragma once
// Running one statement over the text or the prepared protocol and reading every result set.
#include <mysql.h>

#include <string>
#include <vector>

#include "db_driver/value.hpp"
#include "db_driver/waits.hpp"
#include "e/result.hpp"

namespace db_driver {

// Receives the result sets of one statement while they are read.
class ResultHandler {
 public:
  virtual ~ResultHandler() = default;
  virtual void columns(const std::vector<Column>& cols) = 0;  // a result set begins
  virtual void row(Row& row) = 0;
};

// A statement without arguments over the text protocol. Every wait on the server goes through w.
e::Result<ExecResult> RunText(Waits& w, const std::string& sql, ResultHandler& handler);

// A prepared statement executed with its arguments bound.
e::Result<ExecResult> RunPrepared(Waits& w, MYSQL_STMT* stmt, const Args& args, ResultHandler& handler);

}  // namespace db_driver
