/*
 * Sends SQL text through the MySQL client and walks the results it yields. RunText runs the query
 * and loops: a result with columns goes to ReadSet, which streams it row by row to the handler,
 * and one without leaves its counts in the ExecResult. The first failure ends the loop as an
 * error.
 */
#include <memory>

#include "models/cells.hpp"
#include "models/db_error.hpp"
#include "models/protocols.hpp"

namespace models {
namespace {

struct ResultFree {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

// Reads one result set row by row, without holding it.
e::Status ReadSet(MYSQL* h, ResultHandler& handler) {
  std::unique_ptr<MYSQL_RES, ResultFree> res(mysql_use_result(h));
  if (!res) return ConnectionError(h);
  unsigned n = mysql_num_fields(res.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(res.get());
  std::vector<Column> cols;
  std::vector<CellKind> kinds;
  for (unsigned i = 0; i < n; ++i) {
    cols.push_back(DescribeColumn(fields[i]));
    kinds.push_back(KindOf(fields[i]));
  }
  handler.columns(cols);
  while (MYSQL_ROW values = mysql_fetch_row(res.get())) {
    unsigned long* lengths = mysql_fetch_lengths(res.get());
    Row row(n);
    for (unsigned i = 0; i < n; ++i)
      if (values[i]) row[i] = CellFromText(kinds[i], cols[i].is_unsigned, {values[i], lengths[i]});
    handler.row(row);
  }
  // A null row ends the loop both after the last row and on a failure; the error number tells them
  // apart.
  if (mysql_errno(h)) return ConnectionError(h);
  return std::nullopt;
}

}  // namespace

e::Result<ExecResult> RunText(MYSQL* h, const std::string& sql, ResultHandler& handler) {
  if (mysql_real_query(h, sql.data(), sql.size()) != 0) return ConnectionError(h);
  ExecResult result;
  for (;;) {
    if (mysql_field_count(h) > 0) {
      if (auto err = ReadSet(h, handler)) return *err;
    } else {
      // Each result without columns overwrites these counts, so the last one's are returned.
      result.rows_affected = mysql_affected_rows(h);
      result.last_insert_id = mysql_insert_id(h);
    }
    int next = mysql_next_result(h);
    if (next < 0) return result;
    if (next > 0) return ConnectionError(h);
  }
}

}  // namespace models
