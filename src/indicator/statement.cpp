/*
 * Fetches a named SQL text with its parameter list and turns that list into positional values. A
 * caller looks the statement up first, then passes its params with its own bindings to BindParams,
 * whose output order follows the list. ArgOf lets a value read by one query be bound in the next.
 */
#include "indicator/statement.hpp"

#include <string_view>

#include "indicator/book.hpp"

namespace indicator {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string TextOf(const db_driver::Cell& cell) {
  if (const auto* s = std::get_if<std::string>(&cell)) return *s;
  return {};
}

}  // namespace

e::Result<Statement> LookupStatement(db_driver::Engine& engine, const std::string& name) {
  auto rows = engine.Query("SELECT sqlstr,params FROM apisql WHERE sqlname = ? AND ENABLE>0 ", {name});
  if (!rows.ok()) return e::Error{name + ": " + rows.error().message};
  if (rows->rows.empty() || rows->rows.front().size() < 2) return e::Error{name + ": no enabled statement"};
  const auto& row = rows->rows.front();
  return Statement{TextOf(row[0]), TextOf(row[1])};
}

db_driver::Args BindParams(const std::string& params, const Bindings& bindings) {
  db_driver::Args args;
  // Needed because the loop below adds a value before it looks for the end: an empty list would
  // otherwise yield one argument.
  if (params.empty()) return args;
  std::string_view rest = params;
  while (true) {
    const auto comma = rest.find(',');
    // Without a further comma substr takes all that is left. "month, pastureId" gives "month",
    // then "pastureId" once the blank is trimmed.
    const auto name = std::string(TrimBlanks(rest.substr(0, comma)));
    const auto found = bindings.find(name);
    args.push_back(found == bindings.end() ? db_driver::Arg{} : found->second);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return args;
}

db_driver::Arg ArgOf(const db_driver::Cell& cell) {
  if (const auto* i = std::get_if<std::int64_t>(&cell)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&cell)) return *u;
  if (const auto* d = std::get_if<double>(&cell)) return *d;
  if (const auto* s = std::get_if<std::string>(&cell)) return *s;
  // NULL has to leave before the last line, which expects text from FromDatabase and would throw
  // on another kind.
  if (db_driver::IsNull(cell)) return {};
  return std::get<std::string>(FromDatabase(cell));  // a date-time, as its text
}

}  // namespace indicator
