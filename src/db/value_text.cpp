/*
 * Turns a database cell into text, with one overload for each type it can hold.
 */
#include "db/value_text.hpp"

#include <charconv>
#include <cstdio>

namespace db {

// Only the date part counts; the time is ignored.
bool IsZeroDate(const db_driver::LocalDateTime& t) { return t.year == 0 && t.month == 0 && t.day == 0; }

std::string CellText(const db_driver::Cell& cell) {
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      char buf[32];
      // Gives the shortest text that reads back as the same double, such as "0.1" or "1e+20",
      // which fits into 32 characters.
      auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
      return std::string(buf, end);
    }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const db_driver::LocalDateTime& t) const {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
      return buf;
    }
  };
  return std::visit(Visit{}, cell);
}

}  // namespace db
