/*
 * Fetches a bill's rows as text in two steps: a statement is looked up by name in apisql, then run
 * with the bill's code as its one argument. Each cell becomes text under its column name, the form
 * in which Col reads it. Failures are logged, and the caller gets either at least one row or an
 * error.
 */
#include "erp/bill_rows.hpp"

#include <charconv>
#include <cmath>

#include "app/request_values.hpp"
#include "db/value_text.hpp"
#include "json/time.hpp"
#include "logging/log.hpp"

namespace erp {
namespace {

constexpr const char* kLookup = "SELECT sqlstr,params FROM apisql WHERE sqlname = ? limit 1";

// Fixed notation avoids exponents: 1e21 is written as 1 and 21 zeros. Infinity and NaN give empty
// text.
std::string PlainDecimal(double d) {
  if (!std::isfinite(d)) return {};
  // Fixed notation can need over 300 characters, as 1e308 has 309 digits.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// The statement text of that name; empty when the lookup failed (logged) or found nothing.
std::string StatementText(db_driver::Engine& engine, const std::string& sqlname, const RowTexts& texts) {
  auto found = engine.Query(kLookup, {sqlname});
  if (!found) {
    logging::Error(texts.error, found.error().message);
    return {};
  }
  if (found->rows.empty() || found->rows.front().empty()) return {};
  return CellText(found->rows.front().front());
}

std::vector<TextRow> TextRows(const db_driver::ResultSet& rs) {
  std::vector<TextRow> rows;
  rows.reserve(rs.rows.size());
  for (const auto& r : rs.rows) {
    TextRow row;
    // When two columns share a name, the later one wins.
    for (std::size_t i = 0; i < r.size() && i < rs.columns.size(); ++i) row[rs.columns[i].name] = CellText(r[i]);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// The reference points into the row, or to the static empty text, so the row must outlive it.
const std::string& Col(const TextRow& row, const std::string& name) {
  static const std::string empty;
  auto it = row.find(name);
  return it == row.end() ? empty : it->second;
}

std::string CellText(const db_driver::Cell& cell) {
  if (const auto* t = std::get_if<db_driver::LocalDateTime>(&cell)) return json::FormatRfc3339(*t);
  if (const auto* d = std::get_if<double>(&cell)) return PlainDecimal(*d);
  return db::CellText(cell);
}

db_driver::Arg CodeArg(const nlohmann::json& code) {
  if (code.is_string()) return code.get<std::string>();
  // Tested before the signed case because is_number_integer also holds for unsigned values, and
  // those above the signed range would not fit.
  if (code.is_number_unsigned()) return code.get<std::uint64_t>();
  if (code.is_number_integer()) return code.get<std::int64_t>();
  if (code.is_number_float()) return code.get<double>();
  if (code.is_boolean()) return std::int64_t{code.get<bool>() ? 1 : 0};
  if (code.is_null() || code.is_discarded()) return std::monostate{};
  return app::TextOf(code);
}

std::string CodeText(const nlohmann::json& code) {
  if (code.is_null() || code.is_discarded()) return {};
  return app::TextOf(code);
}

e::Result<std::vector<TextRow>> BillRows(db_driver::Engine& engine, const std::string& sqlname,
                                         const nlohmann::json& code, const RowTexts& texts) {
  const std::string sql = StatementText(engine, sqlname, texts);
  std::vector<TextRow> rows;
  if (!sql.empty()) {
    auto result = engine.Query(sql, {CodeArg(code)});
    if (result)
      rows = TextRows(*result);
    else
      logging::Error(texts.error, result.error().message);
  }
  // A failed lookup, a failed query and an empty result all end here with the same error; only the
  // log tells them apart.
  if (rows.empty()) {
    logging::Error(texts.no_row, 0);
    return e::Error{kNoRows};
  }
  return rows;
}

}  // namespace erp
