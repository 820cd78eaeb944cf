/*
 * Builds the log line of a statement by visiting each argument with one overload per type, and
 * hands the finished line to the console.
 */
#include "db_driver/statement_log.hpp"

#include <charconv>
#include <cstdio>
#include <mutex>

#include "console/console.hpp"

namespace db_driver {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Escapes quotes and backslashes, so that the end of a text stays clear: a"b is shown as
    // "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Shortest(double v) {
  // The shortest form that reads back as the same double takes at most 24 characters, so 32 are
  // enough; 0.1 gives 0.1.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

struct ArgText {
  std::string operator()(std::monostate) const { return "NULL"; }
  std::string operator()(std::int64_t v) const { return std::to_string(v); }
  std::string operator()(std::uint64_t v) const { return std::to_string(v); }
  std::string operator()(double v) const { return Shortest(v); }
  std::string operator()(const std::string& v) const { return Quoted(v); }
  std::string operator()(const Secret&) const { return "***"; }
};

}  // namespace

std::string StatementLine(const std::string& sql, const Args& args) {
  std::string line = "[SQL] " + sql;
  if (args.empty()) return line;
  line += " [";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ", ";
    line += std::visit(ArgText{}, args[i]);
  }
  return line + "]";
}

void PrintStatement(const std::string& sql, const Args& args) { console::WriteStdout(StatementLine(sql, args)); }

}  // namespace db_driver
