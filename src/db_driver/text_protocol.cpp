/*
 * Runs a statement as plain SQL text and streams its results to a handler. RunText sends the text,
 * then goes through the results in order: ReadSet passes on the rows of one that has columns, and
 * the others leave their counts. Each client call that may wait on the network goes through Waits,
 * so the deadline holds throughout.
 */
#include "db_driver/cells.hpp"
#include "db_driver/db_error.hpp"
#include "db_driver/protocols.hpp"

namespace db_driver {
namespace {

// A result being read; freeing it reads what is left of it.
class OwnedResult {
 public:
  OwnedResult(Waits& w, MYSQL_RES* res) : w_(w), res_(res) {}
  ~OwnedResult() {
    if (res_)
      w_.Drive([&] { return mysql_free_result_start(res_); }, [&](int ev) { return mysql_free_result_cont(res_, ev); });
  }
  OwnedResult(const OwnedResult&) = delete;
  OwnedResult& operator=(const OwnedResult&) = delete;
  MYSQL_RES* get() const { return res_; }

 private:
  Waits& w_;
  MYSQL_RES* res_;
};

// Null means either the end of the rows or a failure; ReadSet tells them apart by mysql_errno.
MYSQL_ROW FetchRow(Waits& w, MYSQL_RES* res) {
  MYSQL_ROW row = nullptr;
  w.Drive([&] { return mysql_fetch_row_start(&row, res); },
          [&](int ev) { return mysql_fetch_row_cont(&row, res, ev); });
  return row;
}

int SendQuery(Waits& w, const std::string& sql) {
  int rc = 0;
  MYSQL* h = w.handle();
  w.Drive([&] { return mysql_real_query_start(&rc, h, sql.data(), sql.size()); },
          [&](int ev) { return mysql_real_query_cont(&rc, h, ev); });
  return rc;
}

// 0 when another result is ready, -1 when there is none, above 0 on an error.
int NextResult(Waits& w) {
  int rc = 0;
  MYSQL* h = w.handle();
  w.Drive([&] { return mysql_next_result_start(&rc, h); }, [&](int ev) { return mysql_next_result_cont(&rc, h, ev); });
  return rc;
}

// Reads one result set row by row, without holding it.
e::Status ReadSet(Waits& w, ResultHandler& handler) {
  MYSQL* h = w.handle();
  OwnedResult res(w, mysql_use_result(h));
  // The caller has seen columns, so a missing result here is an error.
  if (!res.get()) return ConnectionError(h);
  unsigned n = mysql_num_fields(res.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(res.get());
  std::vector<Column> cols;
  std::vector<CellKind> kinds;
  for (unsigned i = 0; i < n; ++i) {
    cols.push_back(DescribeColumn(fields[i]));
    kinds.push_back(KindOf(fields[i]));
  }
  handler.columns(cols);
  while (!handler.stopped()) {
    MYSQL_ROW values = FetchRow(w, res.get());
    if (!values) break;
    // The lengths belong to the row just fetched and are needed because values may contain zero
    // bytes.
    unsigned long* lengths = mysql_fetch_lengths(res.get());
    Row row(n);
    // A null pointer is SQL NULL: its cell keeps the monostate it starts with.
    for (unsigned i = 0; i < n; ++i)
      if (values[i]) row[i] = CellFromText(kinds[i], cols[i].is_unsigned, {values[i], lengths[i]});
    handler.row(row);
  }
  if (handler.stopped()) {
    CutOff(h);  // before the result is freed, which would read the rest
    return std::nullopt;
  }
  if (mysql_errno(h)) return ConnectionError(h);
  return std::nullopt;
}

}  // namespace

e::Result<ExecResult> RunText(Waits& w, const std::string& sql, ResultHandler& handler) {
  MYSQL* h = w.handle();
  if (SendQuery(w, sql) != 0) return ConnectionError(h);
  ExecResult result;
  for (;;) {
    if (mysql_field_count(h) > 0) {
      if (auto err = ReadSet(w, handler)) return *err;
      // The connection was cut off in ReadSet, so no further result can be asked for.
      if (handler.stopped()) return result;
    } else {
      // With several statements in the text, the last one without columns sets both numbers.
      result.rows_affected = mysql_affected_rows(h);
      result.last_insert_id = mysql_insert_id(h);
    }
    int next = NextResult(w);
    if (next < 0) return result;
    if (next > 0) return ConnectionError(h);
  }
}

}  // namespace db_driver
