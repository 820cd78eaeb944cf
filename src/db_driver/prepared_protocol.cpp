/*
 * Executes a prepared statement and hands its result sets to a ResultHandler row by row.
 * RunPrepared binds the arguments through ParamBinder, executes, then walks the results, calling
 * ReadSet for those with columns. ReadSet binds one OutSlot per column; after each fetch
 * FetchLongColumns completes values that outgrew their buffers, and CellOf turns the slots into a
 * Row. The binds hold bare pointers into arguments, numbers and slots, so these must stay in place
 * while the library uses them.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "db_driver/cells.hpp"
#include "db_driver/db_error.hpp"
#include "db_driver/protocols.hpp"

namespace db_driver {
namespace {

union Number {
  long long i;
  unsigned long long u;
  float f;
  double d;
  MYSQL_TIME t;
};

// Binds texts (and secrets) as strings, numbers as numbers, none as NULL.
struct ParamBinder {
  MYSQL_BIND& bind;
  Number& slot;
  // The characters are not copied; the explicit length lets zero bytes inside pass through.
  void Text(const std::string& s) {
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = const_cast<char*>(s.data());
    bind.buffer_length = s.size();
  }
  void operator()(std::monostate) { bind.buffer_type = MYSQL_TYPE_NULL; }
  void operator()(std::int64_t v) {
    slot.i = v;
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &slot.i;
  }
  void operator()(std::uint64_t v) {
    slot.u = v;
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &slot.u;
    // Without this flag a value above 2^63 - 1 would be sent as a negative number.
    bind.is_unsigned = 1;
  }
  void operator()(double v) {
    slot.d = v;
    bind.buffer_type = MYSQL_TYPE_DOUBLE;
    bind.buffer = &slot.d;
  }
  void operator()(const std::string& v) { Text(v); }
  void operator()(const Secret& v) { Text(v.text); }
};

// One column's receiving buffers.
struct OutSlot {
  CellKind kind = CellKind::kBytes;
  bool is_unsigned = false;
  Number value{};
  // A starting size only: a longer value makes FetchLongColumns grow it, and it stays grown for
  // the later rows of the set.
  std::vector<char> bytes = std::vector<char>(256);
  unsigned long length = 0;
  my_bool is_null = 0;
  my_bool error = 0;
};

// Returns null for kBytes and leaves type alone, which tells BindOut to bind the byte buffer
// instead.
void* NumberBuffer(OutSlot& s, enum_field_types& type) {
  switch (s.kind) {
    case CellKind::kInteger:
      type = MYSQL_TYPE_LONGLONG;
      return &s.value.i;
    case CellKind::kFloat:
      type = MYSQL_TYPE_FLOAT;
      return &s.value.f;
    case CellKind::kDouble:
      type = MYSQL_TYPE_DOUBLE;
      return &s.value.d;
    case CellKind::kDateTime:
      type = MYSQL_TYPE_DATETIME;
      return &s.value.t;
    case CellKind::kBytes:
      break;
  }
  return nullptr;
}

// Numbers and date-times into their native buffers, everything else as bytes.
void BindOut(OutSlot& s, MYSQL_BIND& b) {
  std::memset(&b, 0, sizeof b);
  b.is_null = &s.is_null;
  b.length = &s.length;
  b.error = &s.error;
  b.is_unsigned = s.is_unsigned;  // NOLINT(bugprone-narrowing-conversions): 0 or 1
  b.buffer = NumberBuffer(s, b.buffer_type);
  if (b.buffer) return;
  b.buffer_type = MYSQL_TYPE_STRING;
  b.buffer = s.bytes.data();
  b.buffer_length = s.bytes.size();
}

Cell CellOf(const OutSlot& s) {
  if (s.is_null) return std::monostate{};
  switch (s.kind) {
    case CellKind::kInteger:
      return IntegerCell(s.value.u, s.is_unsigned);
    case CellKind::kFloat:
      return FloatCell(s.value.f);
    case CellKind::kDouble:
      return DoubleCell(s.value.d);
    case CellKind::kDateTime:
      return DateTimeCell(s.value.t);
    case CellKind::kBytes:
      break;
  }
  // length is the value's full length and may exceed the buffer, so the read is capped at what the
  // buffer holds.
  return BytesCell({s.bytes.data(), std::min<std::size_t>(s.length, s.bytes.size())});
}

// Fetches the rest of the columns that did not fit their buffers; true when a buffer grew.
e::Result<bool> FetchLongColumns(MYSQL_STMT* stmt, std::vector<OutSlot>& slots, std::vector<MYSQL_BIND>& binds) {
  bool grew = false;
  for (unsigned i = 0; i < slots.size(); ++i) {
    OutSlot& s = slots[i];
    // With the first buffer of 256 bytes, a value of 256 is complete, while one of 1000 arrives
    // cut with length 1000 and is fetched again from offset 0.
    if (s.kind != CellKind::kBytes || s.is_null || s.length <= s.bytes.size()) continue;
    s.bytes.resize(s.length);
    // resize may have moved the bytes, so the bind needs the new address and size before the
    // fetch.
    BindOut(s, binds[i]);
    if (mysql_stmt_fetch_column(stmt, &binds[i], i, 0) != 0) return StatementError(stmt);
    grew = true;
  }
  return grew;
}

// Runs a client call in its non-blocking form: start begins it, cont resumes it with the events
// that arrived, and both leave the call's own result in rc.
int StmtCall(Waits& w, MYSQL_STMT* stmt, int (*start)(int*, MYSQL_STMT*), int (*cont)(int*, MYSQL_STMT*, int)) {
  int rc = 0;
  w.Drive([&] { return start(&rc, stmt); }, [&](int ev) { return cont(&rc, stmt, ev); });
  return rc;
}

struct ResultFree {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

// Reads one result set row by row, without storing it on the client.
e::Status ReadSet(Waits& w, MYSQL_STMT* stmt, ResultHandler& handler) {
  std::unique_ptr<MYSQL_RES, ResultFree> meta(mysql_stmt_result_metadata(stmt));
  if (!meta) return StatementError(stmt);
  unsigned n = mysql_num_fields(meta.get());
  MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
  std::vector<Column> cols;
  std::vector<OutSlot> slots(n);
  std::vector<MYSQL_BIND> binds(n);
  for (unsigned i = 0; i < n; ++i) {
    cols.push_back(DescribeColumn(fields[i]));
    slots[i].kind = KindOf(fields[i]);
    slots[i].is_unsigned = cols[i].is_unsigned;
    BindOut(slots[i], binds[i]);
  }
  if (mysql_stmt_bind_result(stmt, binds.data())) return StatementError(stmt);
  handler.columns(cols);
  for (;;) {
    if (handler.stopped()) {
      CutOff(w.handle());  // the statement's close would read the rest
      return std::nullopt;
    }
    int rc = StmtCall(w, stmt, mysql_stmt_fetch_start, mysql_stmt_fetch_cont);
    if (rc == MYSQL_NO_DATA) return std::nullopt;
    // Truncation still delivers the row; FetchLongColumns then gets the byte columns in full.
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return StatementError(stmt);
    auto grew = FetchLongColumns(stmt, slots, binds);
    if (!grew) return grew.error();
    Row row(n);
    for (unsigned i = 0; i < n; ++i) row[i] = CellOf(slots[i]);
    handler.row(row);
    // The library's binding still points at the old buffer, so it is renewed before the next
    // fetch.
    if (*grew && mysql_stmt_bind_result(stmt, binds.data())) return StatementError(stmt);
  }
}

}  // namespace

e::Result<ExecResult> RunPrepared(Waits& w, MYSQL_STMT* stmt, const Args& args, ResultHandler& handler) {
  unsigned long expected = mysql_stmt_param_count(stmt);
  if (expected != args.size())
    return e::Error{"expected " + std::to_string(expected) + " arguments, got " + std::to_string(args.size())};
  std::vector<MYSQL_BIND> binds(args.size());
  // Sized up front, since growing would move the numbers away from the addresses kept in binds.
  std::vector<Number> numbers(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::memset(&binds[i], 0, sizeof binds[i]);
    std::visit(ParamBinder{binds[i], numbers[i]}, args[i]);
  }
  if (!args.empty() && mysql_stmt_bind_param(stmt, binds.data())) return StatementError(stmt);
  if (StmtCall(w, stmt, mysql_stmt_execute_start, mysql_stmt_execute_cont)) return StatementError(stmt);
  ExecResult result;
  for (;;) {
    if (mysql_stmt_field_count(stmt) > 0) {
      if (auto err = ReadSet(w, stmt, handler)) return *err;
      // ReadSet also returns without error after a cut-off, and then no further result can be
      // read.
      if (handler.stopped()) return result;
    } else {
      // Overwritten by each result without columns, so the last one counts.
      result.rows_affected = mysql_stmt_affected_rows(stmt);
      result.last_insert_id = mysql_stmt_insert_id(stmt);
    }
    int next = StmtCall(w, stmt, mysql_stmt_next_result_start, mysql_stmt_next_result_cont);
    // -1 means no more results, 0 that another one follows, above 0 an error.
    if (next < 0) return result;
    if (next > 0) return StatementError(stmt);
  }
}

}  // namespace db_driver
