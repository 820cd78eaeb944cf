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
  // No more rows are wanted: reading stops, and the connection is cut off (CutOff).
  virtual bool stopped() const { return false; }
};

// Cuts the connection off from the server, so that what is left of a result is not read: a
// drain of it fails after the bytes already received, and the closed socket ends the statement
// on the server at its next write. The connection is not used again.
void CutOff(MYSQL* handle);

// A statement without arguments over the text protocol. Every wait on the server goes through w.
e::Result<ExecResult> RunText(Waits& w, const std::string& sql, ResultHandler& handler);

// A prepared statement executed with its arguments bound.
e::Result<ExecResult> RunPrepared(Waits& w, MYSQL_STMT* stmt, const Args& args, ResultHandler& handler);

}  // namespace db_driver
